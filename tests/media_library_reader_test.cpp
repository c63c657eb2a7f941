/*
 * Tests reading an iPod touch media library from its SQLite file into TiPod. Each test builds a
 * LibrarySpec, writes it with medialibrary::WriteMediaLibrary into a fixture folder laid out as
 * the device shows it, loads a TiPod from that drive root and compares Songs, Facts and Playlists
 * with hand-built values. The shared Library() spec mixes Unicode text, an item with no location,
 * an item whose file is missing and playlists with unknown, repeated, hidden and no items. Other
 * cases vary the schema, the stored dates, the journal mode and the file's own bytes, and check
 * that a read leaves every file in the folder unchanged.
 */
#include "app/database/iPodcomponent.h"
#include "app/database/media_library_reader.h"
#include "app/database/size_text.h"
#include "app/database/track_fact_text.h"
#include "platform/error.h"
#include "platform/text.h"
#include "tests/support/ipod_folder.h"
#include "tools/media_library_writer.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;
using medialibrary::ItemSpec;
using medialibrary::LibrarySpec;

// Turns UTF-8 literals such as "Jóga" into the u16string form that TSong and TrackFacts fields are
// compared in.
std::u16string W(std::string_view utf8) {
    return platform::text::AnsiToWide(utf8);
}

ItemSpec Item(std::int64_t pid, const std::string& title, const std::string& folder,
              const std::string& fileName) {
    ItemSpec item;
    item.pid = pid;
    item.title = title;
    item.folder = folder;
    item.fileName = fileName;
    return item;
}

medialibrary::PlaylistSpec List(std::int64_t pid, const std::string& name,
                                std::vector<std::int64_t> itemPids, bool hidden = false) {
    medialibrary::PlaylistSpec playlist;
    playlist.pid = pid;
    playlist.name = name;
    playlist.itemPids = std::move(itemPids);
    playlist.hidden = hidden;
    return playlist;
}

LibrarySpec Library() {
    // Item 1001 sets every field the reader maps, so the fullest expected song and facts come from
    // it; its dates are library seconds, which ExpectedFacts offsets by k2001.
    ItemSpec joga = Item(1001, "Jóga", "iTunes_Control/Music/F12", "ABCD.mp3");
    joga.artist = "Björk";
    joga.album = "Homogenic";
    joga.albumArtist = "Björk";
    joga.genre = "Electronic";
    joga.composer = "Sjón";
    joga.fileSize = 12345;
    joga.trackNumber = 3;
    joga.trackCount = 10;
    joga.discNumber = 1;
    joga.discCount = 2;
    joga.year = 1997;
    joga.lengthMs = 305000;
    joga.rating = 80;
    joga.playCount = 12;
    joga.skipCount = 2;
    joga.datePlayed = 700000000;
    joga.dateSkipped = 600000000;
    joga.dateAdded = 500000000;
    // Item 1002 leaves disc, track count, dates and skip count unset, so those facts stay at their
    // defaults; its album artist differs from its artist and it is a compilation.
    ItemSpec yoru = Item(1002, "夜に駆ける", "iTunes_Control/Music/F03", "WXYZ.m4a");
    yoru.artist = "YOASOBI";
    yoru.album = "THE BOOK";
    yoru.albumArtist = "Various";
    yoru.genre = "J-Pop";
    yoru.trackNumber = 1;
    yoru.year = 2021;
    yoru.lengthMs = 261000;
    yoru.compilation = true;
    yoru.rating = 100;
    yoru.playCount = 1;
    // Kept in the cloud: no file on the device.
    ItemSpec streamed = Item(1003, "Streamed", "", "");
    streamed.artist = "Björk";
    LibrarySpec library;
    library.items = {
        joga,
        yoru,
        streamed,
        // On the device as the library says, but its file is gone.
        Item(1004, "Lost file", "iTunes_Control/Music/F00", "GONE.aif"),
    };
    // Road Trip names pid 9999, which no item has, and 1002 twice; Purchased is hidden and Empty
    // has no items, so one library covers dropped, repeated, hidden and empty entries.
    library.playlists = {
        List(1, "Road Trip", {1002, 9999, 1001, 1002}),
        List(2, "Purchased", {1001}, true),
        List(3, "Empty", {}),
    };
    return library;
}

// Songs in library order without 1003, which has no folder or file name. The sizes are those of
// the files the fixture writes, and the lost file gets no size text because no file exists.
// Locations are colon-separated with a leading colon, and FileType follows the extension.
std::vector<TSong> ExpectedSongs(std::uint64_t firstSize, std::uint64_t secondSize) {
    TSong joga;
    joga.Title = W("Jóga");
    joga.Location = u":iTunes_Control:Music:F12:ABCD.mp3";
    joga.SizeText = W(SizeTextOf(firstSize));
    joga.Album = u"Homogenic";
    joga.Artist = W("Björk");
    joga.Genre = u"Electronic";
    joga.FileType = u"MPEG audio file";
    joga.Composer = W("Sjón");
    TSong yoru;
    yoru.Title = W("夜に駆ける");
    yoru.Location = u":iTunes_Control:Music:F03:WXYZ.m4a";
    yoru.SizeText = W(SizeTextOf(secondSize));
    yoru.Album = u"THE BOOK";
    yoru.Artist = u"YOASOBI";
    yoru.Genre = u"J-Pop";
    yoru.FileType = u"AAC audio file";
    TSong lost;
    lost.Title = u"Lost file";
    lost.Location = u":iTunes_Control:Music:F00:GONE.aif";
    lost.FileType = u"AIFF audio file";
    return {joga, yoru, lost};
}

// 2001-01-01 00:00:00 in the iPod's clock.
constexpr std::uint32_t k2001 = 3'061'152'000;

// Facts line up index by index with ExpectedSongs, so entry 2 is 1004 and 1003 has none. A library
// date of 700000000 reads as k2001 + 700000000. The lost file carries only its persistent id.
std::vector<TrackFacts> ExpectedFacts() {
    std::vector<TrackFacts> facts(3);
    facts[0].PersistentId = 1001;
    facts[0].Rating = 80;
    facts[0].PlayCount = 12;
    facts[0].SkipCount = 2;
    facts[0].LastPlayed = k2001 + 700000000;
    facts[0].LastSkipped = k2001 + 600000000;
    facts[0].DateAdded = k2001 + 500000000;
    facts[1].PersistentId = 1002;
    facts[1].Rating = 100;
    facts[1].PlayCount = 1;
    facts[2].PersistentId = 1004;
    facts[0].AlbumArtist = W("Björk");
    facts[0].TrackNumber = 3;
    facts[0].TrackCount = 10;
    facts[0].DiscNumber = 1;
    facts[0].DiscCount = 2;
    facts[0].Year = 1997;
    facts[0].LengthMs = 305000;
    facts[1].AlbumArtist = u"Various";
    facts[1].TrackNumber = 1;
    facts[1].Year = 2021;
    facts[1].Compilation = true;
    facts[1].LengthMs = 261000;
    return facts;
}

// Items are indexes into ExpectedSongs: Road Trip's 1002, 9999, 1001, 1002 become 1, 0, 1, with
// the unknown pid dropped and the repeat kept. Hidden Purchased is not listed, and Empty stays
// with no items.
std::vector<Playlist> ExpectedPlaylists() {
    return {{u"Road Trip", {1, 0, 1}}, {u"Empty", {}}};
}

// Every file of a folder with its size, a hash of its bytes and its time of change.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Keys are paths relative to folder. A change of size, content or write time changes the
    // value, so comparing two snapshots shows any file that was made, removed or touched.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Sized from file_size and read whole, so the hash covers every byte.
        std::string bytes(entry.file_size(), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        files[fs::relative(entry.path(), folder).string()] =
            std::to_string(bytes.size()) + " bytes, hash " +
            std::to_string(std::hash<std::string>()(bytes)) + ", changed " +
            std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    return files;
}

// An iPod touch as ifuse shows it: iTunes_Control and no iPod_Control.
class MediaLibraryTest : public testing::Test {
protected:
    // Drops iPod_Control so only the iTunes_Control layout remains, makes the library's folder and
    // writes the two song files at their sizes. GONE.aif is never written, which makes 1004 the
    // lost file.
    MediaLibraryTest() {
        fs::remove_all(ipod_.Path() / "iPod_Control");
        fs::create_directories(Library().parent_path());
        firstSize_ = 12345;
        secondSize_ = 2'500'000;
        ipod_.AddSongFile(":iTunes_Control:Music:F12:ABCD.mp3", firstSize_);
        ipod_.AddSongFile(":iTunes_Control:Music:F03:WXYZ.m4a", secondSize_);
    }

    fs::path Library() const {
        return ipod_.Path() / "iTunes_Control" / "iTunes" / "MediaLibrary.sqlitedb";
    }
    void Write(const LibrarySpec& library) {
        medialibrary::WriteMediaLibrary(Library().string(), library);
    }
    // Builds a fresh TiPod on each call, so every case reads the library as it was last written;
    // errors from LoadDatabase reach the caller.
    TiPod Loaded() const {
        TiPod pod;
        pod.DriveRoot = ipod_.DriveRoot();
        pod.LoadDatabase();
        return pod;
    }

    testsupport::IPodFolder ipod_;
    std::uint64_t firstSize_;
    std::uint64_t secondSize_;
};

TEST_F(MediaLibraryTest, ReadsTheSongsOnTheDeviceWithTheirFactsAndThePlaylists) {
    // The global Library() spec, not the fixture's path method of the same name.
    Write(::Library());

    const TiPod pod = Loaded();

    EXPECT_EQ(pod.Songs, ExpectedSongs(firstSize_, secondSize_));
    EXPECT_EQ(pod.Facts, ExpectedFacts());
    EXPECT_EQ(pod.Playlists, ExpectedPlaylists());
    // The count matches Songs: the streamed item has no entry.
    EXPECT_EQ(pod.GetSongCount(), 3);
    // The path is reported under the drive root with backslashes, not as the fixture's own file
    // path.
    EXPECT_EQ(pod.DatabasePath(), "e:\\iTunes_Control\\iTunes\\MediaLibrary.sqlitedb");
}

// The schema changed across iOS versions: whatever is missing leaves its fields empty.
TEST_F(MediaLibraryTest, ColumnsAndTablesTheSchemaLacksLeaveTheirFieldsEmpty) {
    using Songs = std::vector<TSong>;
    using Facts = std::vector<TrackFacts>;
    using Playlists = std::vector<Playlist>;
    // Each case names tables, or table.column pairs, for the writer to leave out, and a function
    // that blanks the expected fields those parts supply.
    const struct {
        std::vector<std::string> leftOut;
        std::function<void(Songs&, Facts&, Playlists&)> expect;
    } cases[] = {
        {{"item_stats"},
         [](Songs&, Facts& f, Playlists&) {
             for (TrackFacts& facts : f) {
                 facts.Rating = 0;
                 facts.PlayCount = facts.SkipCount = 0;
                 facts.LastPlayed = facts.LastSkipped = facts.DateAdded = 0;
             }
         }},
        {{"item_stats.user_rating", "item_stats.date_skipped", "item_stats.date_added"},
         [](Songs&, Facts& f, Playlists&) {
             // Only these three columns go, so play and skip counts and the date played still
             // read.
             for (TrackFacts& facts : f)
                 facts.Rating = 0, facts.LastSkipped = facts.DateAdded = 0;
         }},
        {{"item_extra.year"},
         [](Songs&, Facts& f, Playlists&) {
             for (TrackFacts& facts : f)
                 facts.Year = 0;
         }},
        {{"album_artist", "composer", "genre"},
         [](Songs& s, Facts& f, Playlists&) {
             for (TSong& song : s)
                 song.Composer = song.Genre = u"";
             for (TrackFacts& facts : f)
                 facts.AlbumArtist = u"";
         }},
        {{"item.disc_number", "item_extra.total_time_ms", "album.is_compilation"},
         [](Songs&, Facts& f, Playlists&) {
             for (TrackFacts& facts : f)
                 facts.DiscNumber = facts.LengthMs = 0, facts.Compilation = false;
         }},
        {{"item_artist", "album"},
         [](Songs& s, Facts& f, Playlists&) {
             // Leaving out album also loses the compilation flag, which comes from
             // album.is_compilation.
             for (TSong& song : s)
                 song.Artist = song.Album = u"";
             for (TrackFacts& facts : f)
                 facts.Compilation = false;
         }},
        {{"container_items"}, [](Songs&, Facts&, Playlists& p) { p.clear(); }},
        {{"container.name", "container.is_hidden"},
         [](Songs&, Facts&, Playlists& p) {
             // Without is_hidden, Purchased is listed too, as {0} for 1001; without name, every
             // list reads an empty name.
             p = {{u"", {1, 0, 1}}, {u"", {0}}, {u"", {}}};
         }},
        {{"base_location"},
         [](Songs& s, Facts& f, Playlists& p) {
             // Without base_location no item has a place on the device, so there are no songs or
             // facts and every playlist's items drop out; Purchased is still hidden.
             s.clear();
             f.clear();
             p = {{u"Road Trip", {}}, {u"Empty", {}}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftOut.front());
        // Each case starts from a fresh spec and rewrites the library, so nothing left out carries
        // into the next case.
        LibrarySpec library = ::Library();
        library.leftOut = c.leftOut;
        Write(library);
        Songs songs = ExpectedSongs(firstSize_, secondSize_);
        Facts facts = ExpectedFacts();
        Playlists playlists = ExpectedPlaylists();
        c.expect(songs, facts, playlists);

        const TiPod pod = Loaded();

        EXPECT_EQ(pod.Songs, songs);
        EXPECT_EQ(pod.Facts, facts);
        EXPECT_EQ(pod.Playlists, playlists);
    }
}

// The library's dates count from 2001-01-01 in UTC; they read as the iPod's clock reads its own.
TEST_F(MediaLibraryTest, DatesOfTheLibraryReadAsTheIPodsClock) {
    // Each seconds value is stored as item 1001's date played, then read back and shown with
    // IPodClockText.
    const struct {
        std::int64_t seconds; // since 2001-01-01
        const char* text;     // as list --all-fields shows it
    } cases[] = {
        {0, ""}, // never
        {1, "2001-01-01 00:00:01"},
        {700000000, "2023-03-08 20:26:40"},
        {-86400, "2000-12-31 00:00:00"},
        {-3'061'152'000, ""}, // 1904-01-01: the clock's own never
        {-4'000'000'000, ""}, // before the clock's start
        {1'300'000'000, ""},  // past its end in 2040
    };
    // The last two go empty: -4'000'000'000 + k2001 falls below zero, and 1'300'000'000 + k2001 is
    // 4'361'152'000, above the 4'294'967'295 a uint32 holds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        LibrarySpec library = ::Library();
        library.items[0].datePlayed = c.seconds;
        Write(library);
        EXPECT_EQ(IPodClockText(Loaded().FactsAt(0).LastPlayed), c.text);
    }
}

// Apple's own virtual tables need a module only the device has; the library reads all the same.
TEST_F(MediaLibraryTest, AVirtualTableOfAnUnknownModuleDoesNotStopTheRead) {
    Write(::Library());
    sqlite3* database = nullptr;
    // Checks first that the table fails outside the device, so the later read really meets an
    // unknown module.
    ASSERT_EQ(sqlite3_open_v2(Library().c_str(), &database, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const int status =
        sqlite3_exec(database, "SELECT * FROM item_to_container", nullptr, nullptr, nullptr);
    const std::string reason = sqlite3_errmsg(database);
    sqlite3_close(database);
    // ASSERT stops the case when that premise fails.
    ASSERT_NE(status, SQLITE_OK) << "the table is readable, so it proves nothing";
    EXPECT_NE(reason.find("no such module"), std::string::npos) << reason;

    // Songs still load in full despite the unreadable table.
    EXPECT_EQ(Loaded().Songs, ExpectedSongs(firstSize_, secondSize_));
}

// Nothing is ever written beside the library: no journal, no write-ahead log, no lock file,
// whatever journal mode it was left in and whatever the device left beside it.
TEST_F(MediaLibraryTest, ReadingMakesAndChangesNoFile) {
    // Covers a library in rollback journal mode, one in write-ahead log mode, and one in
    // write-ahead log mode with filler -wal and -shm files beside it.
    const struct {
        const char* name;
        bool writeAheadLog;
        bool logLeftBeside;
    } cases[] = {
        {"rollback journal", false, false},
        {"write-ahead log", true, false},
        {"write-ahead log, with the device's log and index beside it", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibrarySpec library = ::Library();
        library.writeAheadLog = c.writeAheadLog;
        Write(library);
        if (c.logLeftBeside) {
            ipod_.WriteFile("iTunes_Control/iTunes/MediaLibrary.sqlitedb-wal",
                            Bytes(64, std::byte{7}));
            ipod_.WriteFile("iTunes_Control/iTunes/MediaLibrary.sqlitedb-shm",
                            Bytes(64, std::byte{9}));
        }
        // Taken after writing, so only what the read does shows in the comparison; the song files
        // are included.
        const auto before = Snapshot(ipod_.Path());

        const TiPod pod = Loaded();

        EXPECT_EQ(pod.Songs, ExpectedSongs(firstSize_, secondSize_));
        EXPECT_EQ(Snapshot(ipod_.Path()), before);
        // Removes the logs so the next case starts with only what its own Write makes; fs::remove
        // returns false rather than throwing when they are absent.
        fs::remove(Library().string() + "-wal");
        fs::remove(Library().string() + "-shm");
    }
}

TEST_F(MediaLibraryTest, AFileThatIsNoLibraryIsAnErrorNamingIt) {
    // 4096 bytes of one filler value are no SQLite file, while an empty file opens as an empty
    // database, so its error is the missing item table.
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"not a database", Bytes(4096, std::byte{0x42}), "file is not a database"},
        {"empty", Bytes(), "no item table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ipod_.WriteFile("iTunes_Control/iTunes/MediaLibrary.sqlitedb", c.bytes);
        // Loaded must throw platform::OsError whose message names the library path and the reason;
        // any other exception type escapes and fails the test.
        try {
            Loaded();
            ADD_FAILURE() << "no error";
        } catch (const platform::OsError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot read media library " + Library().string() + ": " + c.reason);
        }
    }
}

} // namespace
