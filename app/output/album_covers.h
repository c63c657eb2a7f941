#pragma once

#include "app/output/embedded_cover.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class ArtworkFiles;
class TiPod;

// The covers of a catalogue's songs and albums, each album's worked out once.
class AlbumCovers {
public:
    explicit AlbumCovers(const TiPod& pod);
    ~AlbumCovers();
    AlbumCovers(const AlbumCovers&) = delete;
    AlbumCovers& operator=(const AlbumCovers&) = delete;

    // The picture the song's file carries when it has one (it is the original), else the largest
    // stored size of its thumbnail as JPEG; nullopt when it has neither.
    std::optional<CoverPicture> CoverOfSong(std::size_t index);
    // The cover of the first song of the song's album, in catalogue order, that has one; nullptr
    // when none has or the song has no album name.
    const CoverPicture* CoverOfAlbum(std::size_t index);
    // The same cover handed over and not kept, for a caller that needs each album's once: a
    // library's covers would otherwise all stay in memory.
    std::optional<CoverPicture> TakeCoverOfAlbum(std::size_t index);
    // What the songs of one album share: its name and its album artist as {albumartist} reads
    // it, letter case aside; empty for a song without an album name.
    std::string AlbumKey(std::size_t index) const;
    // The first song of each album, in catalogue order.
    std::vector<std::size_t> FirstSongsOfAlbums() const;

private:
    std::optional<CoverPicture> FindCoverOfAlbum(const std::string& key);

    const TiPod& pod_;
    std::unique_ptr<ArtworkFiles> files_;
    std::vector<std::string> keys_; // each song's album key
    std::unordered_map<std::string, std::vector<std::size_t>> songsOfAlbum_;
    std::unordered_map<std::string, std::optional<CoverPicture>> albumCovers_;
};
