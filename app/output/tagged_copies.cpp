/*
 * Finishes each copied file before it is renamed: the song's details are written in, then its
 * album's cover is embedded when the file carries no picture. The class keeps its own catalogue
 * and song list, and covers_ looks covers up in that copy.
 */
#include "app/output/tagged_copies.h"

#include "app/database/audio_format.h"
#include "app/output/embedded_cover.h"
#include "app/output/song_tag_writer.h"
#include "platform/drives.h"
#include "platform/files.h"

#include <exception>
#include <utility>
#include <vector>

namespace {

// The kinds WriteSongTags tags; Audible's files are left as the iPod holds them.
bool HoldsPictures(const std::string& path) {
    // Same sniff of the first 4096 bytes as the tag writer, so covers go only into formats that
    // get tags.
    platform::files::InputFile file(path);
    std::vector<std::byte> head(4096);
    head.resize(file.Read(head.data(), head.size()));
    switch (SniffAudioFormat(head)) {
    case AudioFormat::Mpeg:
    case AudioFormat::Mpeg4:
    case AudioFormat::Wav:
    case AudioFormat::Aiff:
        return true;
    default:
        return false;
    }
}

} // namespace

TaggedCopies::TaggedCopies(TiPod pod, std::vector<std::size_t> songs)
    : pod_(std::move(pod)), songs_(std::move(songs)), covers_(pod_) {}

std::optional<std::string> TaggedCopies::Finish(std::size_t entry,
                                                const std::string& temporaryPath) {
    // An entry past the song list maps to Songs.size(), which, like npos, falls outside the
    // catalogue.
    const std::size_t song = entry < songs_.size() ? songs_[entry] : pod_.Songs.size();
    const bool inCatalogue = song < pod_.Songs.size();
    if (auto problem = WriteSongTags(temporaryPath, inCatalogue ? pod_.Songs[song] : TSong(),
                                     pod_.FactsAt(song)))
        return problem;
    // A cover is added only after the tags were written, and never for an entry without a song.
    return inCatalogue ? EmbedAlbumCover(song, temporaryPath) : std::nullopt;
}

std::optional<std::string> TaggedCopies::EmbedAlbumCover(std::size_t song,
                                                         const std::string& path) {
    try {
        const std::optional<std::string> host = platform::Drives().ToHostPath(path);
        if (!host)
            return "no such drive: " + path;
        // A file that already carries a picture keeps it.
        if (!HoldsPictures(path) || ReadEmbeddedCover(*host))
            return std::nullopt;
        const CoverPicture* cover = covers_.CoverOfAlbum(song);
        if (!cover || cover->Extension != ".jpg")
            return std::nullopt;
        EmbedCover(*host, cover->Bytes);
        return std::nullopt;
    } catch (const std::exception& error) {
        return error.what();
    }
}
