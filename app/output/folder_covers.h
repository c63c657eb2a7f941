#pragma once

#include <cstddef>
#include <string>
#include <vector>

class AlbumCovers;

// A cover file a copy wrote, or why it could not.
struct FolderCover {
    std::string Path;    // a Windows path
    std::string Problem; // empty when written
};

// One song a copy put into the destination: its catalogue index and where its file went.
struct CopiedSong {
    std::size_t Song = 0;
    std::string Target; // a Windows path
};

// Gives each folder that received songs the cover of the album of its first song that has one,
// as "cover.jpg" ("cover.png" for a PNG picture). An existing cover file is kept unless
// `overwrite`; a folder gets one cover however many albums it received.
std::vector<FolderCover> SaveFolderCovers(AlbumCovers& covers,
                                          const std::vector<CopiedSong>& copied, bool overwrite);
