#pragma once

#include "app/database/iPodcomponent.h"
#include "app/output/album_covers.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a copy with the song's details becomes before it takes its name: the database's details
// written in (WriteSongTags) and, when the copy then carries no picture of its own, its album's
// cover put in as well, when that cover is a JPEG. Each album's cover is worked out once.
// Lives on the copy worker's thread; it keeps its own catalogue, as the one shown may be read
// again meanwhile.
class TaggedCopies {
public:
    // `songs` gives each entry's song in `pod` (npos for none: its copy gets no details).
    TaggedCopies(TiPod pod, std::vector<std::size_t> songs);
    TaggedCopies(const TaggedCopies&) = delete;
    TaggedCopies& operator=(const TaggedCopies&) = delete;

    // Finishes entry `entry`'s copy at `temporaryPath` (a Windows path); returns why it could not.
    std::optional<std::string> Finish(std::size_t entry, const std::string& temporaryPath);

private:
    std::optional<std::string> EmbedAlbumCover(std::size_t song, const std::string& path);

    const TiPod pod_;
    const std::vector<std::size_t> songs_;
    AlbumCovers covers_; // reads pod_
};
