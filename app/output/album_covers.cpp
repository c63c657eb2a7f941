/*
 * Groups a catalogue's songs into albums by a case-insensitive key of album artist and album name,
 * built once in the constructor, and finds covers on demand. A song's cover is the picture
 * embedded in its file; failing that, it is its largest stored artwork, decoded and encoded again
 * as JPEG. An album's cover is the first such cover among its songs in catalogue order.
 * CoverOfAlbum caches the result, a miss included, while TakeCoverOfAlbum moves a cached cover out
 * or works one out without caching it.
 */
#include "app/output/album_covers.h"

#include "app/artwork/artwork_files.h"
#include "app/artwork/jpeg_writer.h"
#include "app/database/iPodcomponent.h"
#include "platform/drives.h"
#include "platform/text.h"

namespace {

std::string AlbumArtistOf(const TSong& song, const TrackFacts& facts) {
    if (!facts.AlbumArtist.empty())
        return platform::text::WideToAnsi(facts.AlbumArtist);
    // Compilations without an album artist share one artist name, so their tracks by different
    // artists form a single album.
    return facts.Compilation ? "Various Artists" : platform::text::WideToAnsi(song.Artist);
}

} // namespace

AlbumCovers::AlbumCovers(const TiPod& pod)
    : pod_(pod), files_(std::make_unique<ArtworkFiles>(pod.DriveRoot)) {
    keys_.reserve(pod.Songs.size());
    for (std::size_t i = 0; i < pod.Songs.size(); ++i) {
        const TSong& song = pod.Songs[i];
        std::string key;
        if (!song.Album.empty()) {
            // The NUL byte keeps the artist part and the album part of the key apart.
            key = platform::text::NoCaseSortKey(AlbumArtistOf(song, pod.FactsAt(i))) + '\0' +
                  platform::text::NoCaseSortKey(platform::text::WideToAnsi(song.Album));
            // Indices are added in ascending order, so each album's list starts with its first
            // song in catalogue order.
            songsOfAlbum_[key].push_back(i);
        }
        // An empty key is still pushed so that keys_ stays indexed by song.
        keys_.push_back(std::move(key));
    }
}

AlbumCovers::~AlbumCovers() = default;

std::string AlbumCovers::AlbumKey(std::size_t index) const {
    return index < keys_.size() ? keys_[index] : std::string();
}

std::vector<std::size_t> AlbumCovers::FirstSongsOfAlbums() const {
    std::vector<std::size_t> first;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        // at() finds every non-empty key, since the constructor put each one into songsOfAlbum_.
        if (!keys_[i].empty() && songsOfAlbum_.at(keys_[i]).front() == i)
            first.push_back(i);
    }
    return first;
}

std::optional<CoverPicture> AlbumCovers::CoverOfSong(std::size_t index) {
    if (index >= pod_.Songs.size())
        return std::nullopt;
    const TSong& song = pod_.Songs[index];
    if (!song.Location.empty()) {
        // A song without a location, or whose path has no host equivalent, goes straight to its
        // stored artwork.
        if (const auto host = platform::Drives().ToHostPath(pod_.SongPath(song))) {
            if (auto embedded = ReadEmbeddedCover(*host))
                return embedded;
        }
    }
    const StoredPicture* largest = LargestStoredSize(pod_.FactsAt(index).Artwork);
    if (!largest)
        return std::nullopt;
    const std::optional<RgbPicture> pixels = files_->Decode(*largest);
    if (!pixels)
        return std::nullopt;
    return CoverPicture{EncodeJpeg(*pixels), ".jpg"};
}

const CoverPicture* AlbumCovers::CoverOfAlbum(std::size_t index) {
    const std::string key = AlbumKey(index);
    if (key.empty())
        return nullptr;
    auto found = albumCovers_.find(key);
    if (found == albumCovers_.end())
        found = albumCovers_.emplace(key, FindCoverOfAlbum(key)).first;
    // The pointer refers into the map's node, which unordered_map keeps in place across later
    // insertions. Erasing the entry through TakeCoverOfAlbum ends it.
    return found->second ? &*found->second : nullptr;
}

std::optional<CoverPicture> AlbumCovers::TakeCoverOfAlbum(std::size_t index) {
    const std::string key = AlbumKey(index);
    if (key.empty())
        return std::nullopt;
    if (const auto found = albumCovers_.find(key); found != albumCovers_.end()) {
        std::optional<CoverPicture> cover = std::move(found->second);
        albumCovers_.erase(found);
        return cover;
    }
    // A cover found here goes straight to the caller and is not cached.
    return FindCoverOfAlbum(key);
}

std::optional<CoverPicture> AlbumCovers::FindCoverOfAlbum(const std::string& key) {
    for (const std::size_t song : songsOfAlbum_.at(key)) {
        if (std::optional<CoverPicture> cover = CoverOfSong(song))
            return cover;
    }
    return std::nullopt;
}
