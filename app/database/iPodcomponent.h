#pragma once

#include "app/database/database_reading.h"
#include "app/database/playlist.h"
#include "app/database/section_entry.h"
#include "app/database/song.h"
#include "app/database/track_facts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A sorted list of distinct names; order and equality are the user locale's comparison
// without regard to case, and each name keeps the spelling met first in catalogue order.
using NameList = std::vector<std::string>;

class DatabaseFile;
class SongFileSizes;
struct FolderFile;
class TrackSink;

namespace platform::files {
class FileBytes;
}

// The catalogue of one iPod.
class TiPod {
public:
    std::string DriveRoot; // "e:"
    std::vector<TSong> Songs;
    std::vector<TrackFacts> Facts; // one per song, at the song's index
    std::vector<Playlist> Playlists; // the database's, less the hidden one of the whole library
    std::int32_t SongCount = 0;   // never more than Songs.size()
    SectionEntry SectionTable[4]; // indexed by section type 1..3; entry 0 is unused
    DatabaseReading Reading;      // how the last reading of the database went
    // Why LoadDatabase passed over the iPod's Play Counts file (see MergePlayCountsFile); empty
    // when it merged it or there is none. Its callers log it.
    std::string PlayCountsProblem;

    // Reads the database of DriveRoot: iPod_Control\iTunes\iTunesCDB when it is there and not
    // empty (inflated when compressed), else iPod_Control\iTunes\itunesdb, and merges
    // iPod_Control\iTunes\Play Counts into the facts (a file it cannot merge is left, as
    // PlayCountsProblem says). Only the songs of whole track items are listed; Reading says
    // whether that was all the track list states.
    // When neither file exists, or the file cannot be read, the catalogue is left without songs
    // (never with those of an earlier load). Raises platform::OsError ("Cannot open file %s",
    // "Stream read error"), with Reading saying unreadable and why.
    // An iPod touch or iPhone with iTunes_Control\iTunes\MediaLibrary.sqlitedb is read from
    // that instead. On a shuffle with iPod_Control\iTunes\iTunesSD, the songs that list holds
    // beyond the database's follow them (all of its songs when there is no database), and the
    // reading is whole when that list gave any.
    void LoadDatabase();
    // The same reading for one who takes each song once, in catalogue order, and keeps none (a
    // listing): the database's songs go to `songs` as they are walked, without their SizeText
    // (see SizeTextAt), and Songs, Facts and Playlists are left empty. Reading, SectionTable and
    // PlayCountsProblem end as LoadDatabase leaves them, and the same errors are raised. False,
    // with nothing read, when the catalogue is more than the database's track list (a media
    // library, a shuffle's own list): LoadDatabase alone puts that together.
    bool StreamDatabase(TrackSink& songs);
    // Gives each song the stored sizes of its cover from DriveRoot\iPod_Control\Artwork, linked
    // by persistent id; a missing or unreadable artwork database leaves every song without.
    void LoadArtwork();
    // The same walk over a database already in memory, with the size lookups on DriveRoot.
    void LoadFromBuffer(std::span<const std::byte> buffer);
    // Builds the songs from the song files under DriveRoot\iPod_Control\Music instead of the
    // database, for an iPod whose database is lost; SectionTable and Reading stay as they were,
    // and there are no playlists.
    void LoadSongFiles();

    NameList AlbumNames() const;
    NameList ArtistNames() const;
    NameList FileTypeNames() const;

    // Copies the song at `index` into `song`; an index outside the songs leaves it unchanged.
    void SongAt(std::int32_t index, TSong& song) const;
    // The facts of the song at `index`; empty facts outside the songs.
    const TrackFacts& FactsAt(std::size_t index) const;
    // Copies the last song whose title equals `title` without regard to case into `song`;
    // leaves it unchanged when none does.
    void SongByTitle(const std::string& title, TSong& song) const;
    // The index of the song SongByTitle finds; nullopt when none has the title.
    std::optional<std::size_t> IndexByTitle(const std::string& title) const;
    std::int32_t GetSongCount() const { return SongCount; }

    // The song's file: DriveRoot + its location with every ":" turned into "\".
    std::string SongPath(const TSong& song) const;
    // The SizeText of the song at `location`: its file's size as `sizes` found it, else as the
    // file layer finds it (a name in another letter case); empty when there is no such file.
    std::u16string SizeTextAt(std::u16string_view location, SongFileSizes& sizes) const;
    // The same for a location whose file the lookups found already (nullptr: they did not).
    std::u16string SizeTextAt(std::u16string_view location, const FolderFile* found) const;
    // The database file LoadDatabase reads (the media library, the iTunesCDB or iTunesDB, else the
    // iTunesSD); DriveRoot + "\iPod_Control\iTunes\itunesdb" when there is none.
    std::string DatabasePath() const;

private:
    // Leaves the catalogue without songs or playlists.
    void Forget();
    // No songs, and a reading that says there is no database file.
    void ForgetMissingDatabase();
    // The file's bytes; on a failure the catalogue is forgotten, the reading says why and the
    // error goes on to the caller.
    platform::files::FileBytes ReadDatabaseFile(const DatabaseFile& file);
    std::string PathOf(std::u16string_view location) const;
    void LoadFromBuffer(std::span<const std::byte> buffer, SongFileSizes& sizes);
    // Every song's SizeText, from the lookups or, for a file they did not find, its own.
    void AddSizeTexts(SongFileSizes& sizes);
    bool LoadMediaLibrary();
    void AddShuffleSongs(std::span<const std::byte> database);
};
