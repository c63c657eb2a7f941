#include "app/database/iPodcomponent.h"

#include "app/artwork/artwork_files.h"
#include "app/database/database_file.h"
#include "app/database/itunesdb_reader.h"
#include "app/database/media_library_reader.h"
#include "app/database/play_counts.h"
#include "app/database/shuffle_songs.h"
#include "app/database/size_text.h"
#include "app/database/song_file_scan.h"
#include "app/database/song_file_sizes.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <exception>
#include <future>
#include <map>
#include <unordered_map>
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
    if (const std::string library = MediaLibraryPath(DriveRoot);
        platform::files::FileExists(library)) {
        return library;
    }
    const std::optional<DatabaseFile> file = DatabaseFile::Find(DriveRoot);
    if (file) {
        return file->Path();
    }
    const std::string shuffleList = ShuffleListPath(DriveRoot);
    return platform::files::FileExists(shuffleList) ? shuffleList
                                                    : DatabaseFile::PlainPath(DriveRoot);
}

void TiPod::LoadDatabase() {
    PlayCountsProblem.clear();
    if (LoadMediaLibrary()) {
        return;
    }
    const std::optional<DatabaseFile> file = DatabaseFile::Find(DriveRoot);
    const bool shuffle = platform::files::FileExists(ShuffleListPath(DriveRoot));
    if (!file && !shuffle) {
        ForgetMissingDatabase();
        return;
    }
    // The song files' sizes are looked up while the database is read and walked.
    SongFileSizes sizes(DriveRoot);
    platform::files::FileBytes database;
    if (file) {
        database = ReadDatabaseFile(*file);
    }
    LoadFromBuffer(database.Bytes(), sizes);
    // Its entries follow the database's track items, so it is merged before a shuffle's own.
    PlayCountsProblem = MergePlayCountsFile(DriveRoot, Facts);
    if (shuffle) {
        AddShuffleSongs(database.Bytes());
    }
    database = {}; // writers wait while it is held
    LoadArtwork();
}

bool TiPod::StreamDatabase(TrackSink& songs) {
    if (platform::files::FileExists(MediaLibraryPath(DriveRoot)) ||
        platform::files::FileExists(ShuffleListPath(DriveRoot))) {
        return false;
    }
    PlayCountsProblem.clear();
    const std::optional<DatabaseFile> file = DatabaseFile::Find(DriveRoot);
    if (!file) {
        ForgetMissingDatabase();
        return true;
    }
    Forget();
    const platform::files::FileBytes database = ReadDatabaseFile(*file);
    Reading = ITunesDBReader(database.Bytes()).ReadDatabase(SectionTable, songs).Reading;
    PlayCountsProblem =
        PlayCountsFileProblem(DriveRoot, static_cast<std::size_t>(Reading.SongsRead));
    return true;
}

void TiPod::ForgetMissingDatabase() {
    Forget();
    Reading = {DatabaseReading::State::Missing, 0, 0, "there is no database file"};
}

platform::files::FileBytes TiPod::ReadDatabaseFile(const DatabaseFile& file) {
    try {
        return file.Read();
    } catch (const std::exception& error) {
        Forget();
        Reading = {DatabaseReading::State::Unreadable, 0, 0, error.what()};
        throw;
    }
}

// iOS 5 and later keep the library in SQLite instead of an iTunesDB.
bool TiPod::LoadMediaLibrary() {
    const std::optional<std::string> host =
        platform::Drives().ToHostPath(MediaLibraryPath(DriveRoot));
    if (!host || !platform::files::FileExists(MediaLibraryPath(DriveRoot))) {
        return false;
    }
    MediaLibraryContents library;
    try {
        library = ReadMediaLibrary(*host);
    } catch (const std::exception& error) {
        Forget();
        Reading = {DatabaseReading::State::Unreadable, 0, 0, error.what()};
        throw;
    }
    SongFileSizes sizes(DriveRoot);
    for (TSong& song : library.Songs) {
        song.SizeText = SizeTextAt(song.Location, sizes);
    }
    Songs = std::move(library.Songs);
    Facts = std::move(library.Facts);
    Playlists = std::move(library.Playlists);
    SongCount = static_cast<std::int32_t>(Songs.size());
    Reading = {DatabaseReading::State::Whole, SongCount, SongCount, ""};
    return true;
}

// What a shuffle plays that its iTunesDB leaves out goes after the database's songs.
void TiPod::AddShuffleSongs(std::span<const std::byte> database) {
    const std::vector<std::uint64_t> ids =
        database.empty() ? std::vector<std::uint64_t>()
                         : TrackPersistentIds(database, SectionTable[1]);
    for (ScannedSong& song : ShuffleSongsBeyond(DriveRoot, Songs, ids)) {
        Songs.push_back(std::move(song.Song));
        Facts.push_back(std::move(song.Facts));
    }
    SongCount = static_cast<std::int32_t>(Songs.size());
    // The shuffle plays what its track list names: that list, not a database other tools left
    // stale or empty, says whether the catalogue is whole.
    if (!Songs.empty()) {
        Reading = {DatabaseReading::State::Whole, SongCount, SongCount, ""};
    }
}

void TiPod::LoadArtwork() {
    for (TrackFacts& facts : Facts)
        facts.Artwork = {};
    try {
        ArtworkFiles files(DriveRoot);
        std::vector<ArtworkImage> images = files.ReadImages();
        if (images.empty())
            return;
        std::unordered_map<std::uint64_t, TrackFacts*> bySongId;
        for (TrackFacts& facts : Facts) {
            if (facts.PersistentId != 0)
                bySongId.try_emplace(facts.PersistentId, &facts);
        }
        // A song with several pictures shows the first, as the iPod does.
        for (ArtworkImage& image : images) {
            const auto song = bySongId.find(image.SongId);
            if (song != bySongId.end() && song->second->Artwork.empty())
                song->second->Artwork = std::move(image.Sizes);
        }
    } catch (const std::exception&) {
        // Covers are an extra: a damaged artwork database leaves the songs as they are.
    }
}

void TiPod::LoadFromBuffer(std::span<const std::byte> buffer) {
    SongFileSizes sizes(DriveRoot);
    LoadFromBuffer(buffer, sizes);
}

void TiPod::LoadFromBuffer(std::span<const std::byte> buffer, SongFileSizes& sizes) {
    const ITunesDBReader reader(buffer);
    Forget();
    // Memory for an absurd count or text ends the walk; the reading says so and the songs walked
    // so far stay listed. A failing size lookup leaves the songs after it without a size.
    Reading = reader.ReadDatabase(SectionTable, Songs, Facts).Reading;
    // A damaged playlist list leaves the songs as they are. Read before the sizes are awaited,
    // while the lookups still run.
    try {
        Playlists = reader.ReadPlaylists(Songs);
    } catch (const std::exception&) {
    }
    AddSizeTexts(sizes);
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

void TiPod::Forget() {
    Songs = {};
    Facts = {};
    Playlists = {};
    SongCount = 0;
}

void TiPod::AddSizeTexts(SongFileSizes& sizes) {
    std::vector<const FolderFile*> files;
    try {
        files = sizes.FindFiles(Songs.size(), [this](std::size_t i) -> std::u16string_view {
            return Songs[i].Location;
        });
    } catch (const std::exception&) {
        // Every song is then looked up on its own.
    }
    const auto addTexts = [this, &files](std::size_t begin, std::size_t end) {
        try {
            for (std::size_t i = begin; i < end; ++i) {
                Songs[i].SizeText =
                    SizeTextAt(Songs[i].Location, i < files.size() ? files[i] : nullptr);
            }
        } catch (const std::exception&) {
        }
    };
    // A large catalogue's second half goes to a thread of its own: the lookups' thread is done by
    // now, and each song the lookups missed is looked up on its own.
    constexpr std::size_t kSongsForTwoThreads = 4000;
    const std::size_t half = Songs.size() >= kSongsForTwoThreads ? Songs.size() / 2 : Songs.size();
    std::future<void> secondHalf;
    try {
        if (half < Songs.size()) {
            secondHalf = std::async(std::launch::async, addTexts, half, Songs.size());
        }
    } catch (const std::exception&) {
        addTexts(half, Songs.size()); // no thread to be had
    }
    addTexts(0, half);
    if (secondHalf.valid()) {
        secondHalf.get();
    }
}

std::u16string TiPod::SizeTextAt(std::u16string_view location, SongFileSizes& sizes) const {
    return SizeTextAt(location, sizes.FindFile(location));
}

std::u16string TiPod::SizeTextAt(std::u16string_view location, const FolderFile* found) const {
    // A bare drive root names no file.
    if (location.empty()) {
        return {};
    }
    if (found) {
        return found->SizeText;
    }
    const std::optional<std::uint64_t> size = platform::files::FindSize(PathOf(location));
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
    return PathOf(song.Location);
}

std::string TiPod::PathOf(std::u16string_view location) const {
    std::string path = platform::text::WideToAnsi(location);
    std::replace(path.begin(), path.end(), ':', '\\');
    return DriveRoot + path;
}
