#include "app/database/iPodcomponent.h"

#include "app/database/database_file.h"
#include "app/database/itunesdb_reader.h"
#include "app/database/size_text.h"
#include "app/database/song_file_scan.h"
#include "app/database/song_file_sizes.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <exception>
#include <map>
#include <unordered_set>

namespace {

NameList DistinctNames(const std::vector<TSong>& songs, std::u16string TSong::*field) {
    std::map<std::string, std::string> namesByKey;
    // Most songs repeat a spelling already met; those need no sort key.
    std::unordered_set<std::string> spellingsMet;
    for (const TSong& song : songs) {
        std::string name = platform::text::WideToAnsi(song.*field);
        if (!spellingsMet.insert(name).second) {
            continue;
        }
        std::string key = platform::text::NoCaseSortKey(name);
        namesByKey.try_emplace(std::move(key), std::move(name));
    }
    NameList names;
    names.reserve(namesByKey.size());
    for (auto& entry : namesByKey) {
        names.push_back(std::move(entry.second));
    }
    return names;
}

} // namespace

std::string TiPod::DatabasePath() const {
    const std::optional<DatabaseFile> file = DatabaseFile::Find(DriveRoot);
    return file ? file->Path() : DatabaseFile::PlainPath(DriveRoot);
}

void TiPod::LoadDatabase() {
    const std::optional<DatabaseFile> file = DatabaseFile::Find(DriveRoot);
    if (!file) {
        return;
    }
    LoadFromBuffer(file->Read());
}

void TiPod::LoadFromBuffer(std::span<const std::byte> buffer) {
    const ITunesDBReader reader(buffer);
    reader.ReadSections(SectionTable);
    Songs = {};
    Facts = {};
    Playlists = {};
    // The song files' sizes are looked up while the tracks are walked.
    SongFileSizes sizes(DriveRoot);
    // Any error while the tracks are walked (memory for an absurd count or text, a failing size
    // lookup) ends the walk silently; the songs walked so far stay listed.
    try {
        reader.ReadTrackList(SectionTable[1], Songs, Facts);
        for (TSong& song : Songs) {
            song.SizeText = SizeTextFor(song, sizes);
        }
    } catch (const std::exception&) {
    }
    // The same for the playlists: a damaged list leaves the songs as they are.
    try {
        Playlists = reader.ReadPlaylists(Songs);
    } catch (const std::exception&) {
    }
    SongCount = static_cast<std::int32_t>(Songs.size());
}

void TiPod::LoadSongFiles() {
    std::vector<ScannedSong> scanned = ScanSongFiles(DriveRoot);
    std::vector<TSong> songs;
    std::vector<TrackFacts> facts;
    songs.reserve(scanned.size());
    facts.reserve(scanned.size());
    for (ScannedSong& song : scanned) {
        songs.push_back(std::move(song.Song));
        facts.push_back(std::move(song.Facts));
    }
    Songs = std::move(songs);
    Facts = std::move(facts);
    Playlists = {};
    SongCount = static_cast<std::int32_t>(Songs.size());
}

std::u16string TiPod::SizeTextFor(const TSong& song, SongFileSizes& sizes) const {
    // A bare drive root names no file.
    if (song.Location.empty()) {
        return {};
    }
    std::optional<std::uint64_t> size = sizes.Find(platform::text::WideToAnsi(song.Location));
    if (!size) {
        size = platform::files::FindSize(SongPath(song));
    }
    return size ? platform::text::AnsiToWide(SizeTextOf(*size)) : std::u16string();
}

NameList TiPod::AlbumNames() const {
    return DistinctNames(Songs, &TSong::Album);
}

NameList TiPod::ArtistNames() const {
    return DistinctNames(Songs, &TSong::Artist);
}

NameList TiPod::FileTypeNames() const {
    return DistinctNames(Songs, &TSong::FileType);
}

void TiPod::SongAt(std::int32_t index, TSong& song) const {
    if (index >= 0 && static_cast<std::size_t>(index) < Songs.size()) {
        song = Songs[static_cast<std::size_t>(index)];
    }
}

const TrackFacts& TiPod::FactsAt(std::size_t index) const {
    static const TrackFacts none;
    return index < Facts.size() ? Facts[index] : none;
}

void TiPod::SongByTitle(const std::string& title, TSong& song) const {
    if (const std::optional<std::size_t> index = IndexByTitle(title)) {
        song = Songs[*index];
    }
}

std::optional<std::size_t> TiPod::IndexByTitle(const std::string& title) const {
    // The last match wins, so the first one met from the end is the answer.
    for (std::size_t i = Songs.size(); i-- > 0;) {
        if (platform::text::SameNoCase(platform::text::WideToAnsi(Songs[i].Title), title)) {
            return i;
        }
    }
    return std::nullopt;
}

std::string TiPod::SongPath(const TSong& song) const {
    std::string location = platform::text::WideToAnsi(song.Location);
    std::replace(location.begin(), location.end(), ':', '\\');
    return DriveRoot + location;
}
