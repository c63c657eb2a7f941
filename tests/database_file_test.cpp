/*
 * Checks how TiPod::LoadDatabase chooses and reads a drive's database: the compressed iTunesCDB or
 * the plain iTunesDB, iTunes_Control or iPod_Control, and a SQLite MediaLibrary. Each test builds
 * a database with the itunesdb writer helpers and places it in a temporary IPodFolder. It points a
 * TiPod at that folder's drive root and loads it. A compressed copy must give the same catalogue
 * as its plain file. Damaged or oversized streams must throw "Stream read error" and leave no
 * songs. SurveyDatabase must report the same condition, counts and problem that a load leaves in
 * TiPod::Reading.
 */
#include "app/database/database_file.h"
#include "app/database/iPodcomponent.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/bytes.h"
#include "tests/support/ipod_folder.h"
#include "tests/support/zlib_streams.h"
#include "tools/itunesdb_writer.h"
#include "tools/media_library_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;
using itunesdb::Layout;
using testsupport::DeflatedZeros;
using testsupport::Flipped;

// Track ids start at 10. Titles are the prefix plus the index. The location folder is F0 followed
// by the index's last digit, so song 13 lands in :iPod_Control:Music:F03:. Artists cycle through
// seven names. The order and headerLength go into the spec unchanged.
itunesdb::DatabaseSpec NumberedSongs(const std::u16string& prefix, int count,
                                     std::vector<std::uint32_t> order = itunesdb::kOrderITunes,
                                     std::uint32_t headerLength = 0xF4) {
    itunesdb::DatabaseSpec database;
    database.headerLength = headerLength;
    database.sectionOrder = std::move(order);
    for (int i = 0; i < count; ++i) {
        itunesdb::SongFields fields;
        fields.trackId = 10 + i;
        fields.title = prefix + platform::text::AnsiToWide(std::to_string(i));
        fields.location = u":iPod_Control:Music:F0" + std::u16string(1, u'0' + i % 10) + u":" +
                          fields.title + u".mp3";
        fields.album = u"Album of " + prefix;
        fields.artist = u"Artist " + platform::text::AnsiToWide(std::to_string(i % 7));
        fields.fileType = u"MPEG audio file";
        database.tracks.push_back(itunesdb::Song(fields));
    }
    return database;
}

Bytes Database(const std::u16string& prefix, int count) {
    return itunesdb::WriteITunesDB(NumberedSongs(prefix, count));
}

// Keeps the order of pod.Songs, so comparing with a list also checks the order of the songs.
std::vector<std::u16string> Titles(const TiPod& pod) {
    std::vector<std::u16string> titles;
    for (const TSong& song : pod.Songs) {
        titles.push_back(song.Title);
    }
    return titles;
}

std::vector<std::u16string> TitlesOf(const std::u16string& prefix, int count) {
    std::vector<std::u16string> titles;
    for (int i = 0; i < count; ++i) {
        titles.push_back(prefix + platform::text::AnsiToWide(std::to_string(i)));
    }
    return titles;
}

// The size is asserted before the song-by-song loop, so indexing never runs past the shorter list.
void ExpectSameCatalogue(const TiPod& actual, const TiPod& expected) {
    EXPECT_EQ(actual.SongCount, expected.SongCount);
    ASSERT_EQ(actual.Songs.size(), expected.Songs.size());
    for (std::size_t i = 0; i < expected.Songs.size(); ++i) {
        EXPECT_EQ(actual.Songs[i], expected.Songs[i]) << "song " << i;
    }
    // Compares SectionTable entries 0 to 3 as well, so a compressed read must also place the
    // sections where the plain read did.
    for (int type = 0; type < 4; ++type) {
        EXPECT_EQ(actual.SectionTable[type], expected.SectionTable[type]) << "section " << type;
    }
}

// Passes only if LoadDatabase throws platform::OsError with exactly that text. A load that returns
// normally is recorded as a failure; any other exception type escapes the test.
void ExpectStreamReadError(TiPod& pod) {
    try {
        pod.LoadDatabase();
        ADD_FAILURE() << "no error raised";
    } catch (const platform::OsError& error) {
        EXPECT_EQ(std::string(error.what()), "Stream read error");
    }
}

// An empty result means the fixture is absent, and the caller skips the test on empty.
Bytes RealDatabase() {
    const fs::path path =
        fs::path(QUILLMERE_FIXTURES_DIR) / "real/gtkpod-23-tracks/iPod_Control/iTunes/iTunesDB";
    if (!fs::exists(path)) {
        return {};
    }
    return testsupport::BytesOf(testsupport::ReadFile(path));
}

class DatabaseFileTest : public testing::Test {
protected:
    // Clears the platform::files fault hook after every test, so a hook cannot carry over into the
    // next one.
    void TearDown() override { platform::files::SetFaultHook(nullptr); }

    // A catalogue that already holds another iPod's songs, so that a load that reads nothing
    // shows.
    TiPod Earlier() {
        // Loads two songs from a separate folder on drive f first. A later load that reads nothing
        // would then leave these songs visible.
        testsupport::IPodFolder other(Database(u"Earlier ", 2), 'f');
        TiPod pod;
        pod.DriveRoot = other.DriveRoot();
        pod.LoadDatabase();
        // The fixture's folder is replaced with a fresh, empty one and the pod is pointed at it.
        // The caller writes the files under test afterwards, while the pod still holds the two
        // earlier songs.
        ipod_ = std::make_unique<testsupport::IPodFolder>();
        pod.DriveRoot = ipod_->DriveRoot();
        return pod;
    }

    std::unique_ptr<testsupport::IPodFolder> ipod_ = std::make_unique<testsupport::IPodFolder>();
};

// --- Which file is the database -------------------------------------------------------------

TEST_F(DatabaseFileTest, TheCompressedFileWinsWhenItHoldsAnything) {
    // FlagClear writes the plain bytes under the compressed name. CompressedOtherCase renames the
    // file to upper case after writing it.
    enum class Cdb { Absent, Empty, Compressed, FlagClear, CompressedOtherCase };
    enum class Db { Absent, Empty, Stale };
    const Bytes current = Database(u"Current ", 3);
    const struct {
        const char* name;
        Cdb cdb;
        Db db;
        std::vector<std::u16string> titles; // empty: no songs at all, not even the earlier ones
        const char* path;
    } cases[] = {
        {"compressed alone", Cdb::Compressed, Db::Absent, TitlesOf(u"Current ", 3), "iTunesCDB"},
        {"beside an empty iTunesDB", Cdb::Compressed, Db::Empty, TitlesOf(u"Current ", 3),
         "iTunesCDB"},
        {"beside a stale iTunesDB", Cdb::Compressed, Db::Stale, TitlesOf(u"Current ", 3),
         "iTunesCDB"},
        {"named in other letters", Cdb::CompressedOtherCase, Db::Stale, TitlesOf(u"Current ", 3),
         "iTunesCDB"},
        {"body stored as it is", Cdb::FlagClear, Db::Stale, TitlesOf(u"Current ", 3), "iTunesCDB"},
        {"empty iTunesCDB, iTunesDB read", Cdb::Empty, Db::Stale, TitlesOf(u"Stale ", 4),
         "itunesdb"},
        {"iTunesDB alone", Cdb::Absent, Db::Stale, TitlesOf(u"Stale ", 4), "itunesdb"},
        {"empty iTunesCDB and no iTunesDB", Cdb::Empty, Db::Absent, {}, "itunesdb"},
        {"neither", Cdb::Absent, Db::Absent, {}, "itunesdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new pod that holds the earlier songs and from an empty folder.
        TiPod pod = Earlier();
        const fs::path folder = ipod_->CompressedDatabasePath().parent_path();
        if (c.db == Db::Empty) {
            ipod_->WriteDatabase({});
        } else if (c.db == Db::Stale) {
            ipod_->WriteDatabase(Database(u"Stale ", 4));
        }
        switch (c.cdb) {
        case Cdb::Absent:
            break;
        case Cdb::Empty:
            ipod_->WriteCompressedDatabase({});
            break;
        case Cdb::Compressed:
            ipod_->WriteCompressedDatabase(itunesdb::CompressDatabase(current));
            break;
        case Cdb::FlagClear:
            ipod_->WriteCompressedDatabase(current);
            break;
        case Cdb::CompressedOtherCase:
            ipod_->WriteCompressedDatabase(itunesdb::CompressDatabase(current));
            // The upper-case name must still be found and reported as iTunesCDB, so the file
            // lookup does not depend on letter case.
            fs::rename(ipod_->CompressedDatabasePath(), folder / "ITUNESCDB");
            break;
        }

        pod.LoadDatabase();

        EXPECT_EQ(Titles(pod), c.titles);
        // Reading the plain file, or finding no file, reports the lower-case name itunesdb. An
        // empty iTunesCDB counts as absent.
        EXPECT_EQ(pod.DatabasePath(), "e:\\iPod_Control\\iTunes\\" + std::string(c.path));
    }
}

// iPhone OS 3 and 4 keep the database in iTunes_Control; iOS 5 and later keep their library in
// SQLite beside whatever database an earlier version left.
TEST_F(DatabaseFileTest, AnIPhoneKeepsItsDatabaseInITunesControl) {
    const Bytes current = Database(u"Current ", 3);
    const Bytes stale = Database(u"Stale ", 4);
    medialibrary::ItemSpec song;
    song.pid = 1;
    song.title = "Library";
    song.folder = "iTunes_Control/Music/F00";
    song.fileName = "A.mp3";
    medialibrary::LibrarySpec library;
    library.items = {song};
    const struct {
        const char* name;
        // Each file path is relative to the folder root, so a case can fill iTunes_Control,
        // iPod_Control or both.
        std::vector<std::pair<const char*, Bytes>> files;
        bool mediaLibrary;
        std::vector<std::u16string> titles;
        const char* path;
    } cases[] = {
        {"compressed", {{"iTunes_Control/iTunes/iTunesCDB", itunesdb::CompressDatabase(current)}},
         false, TitlesOf(u"Current ", 3), "e:\\iTunes_Control\\iTunes\\iTunesCDB"},
        {"plain", {{"iTunes_Control/iTunes/iTunesDB", current}}, false,
         TitlesOf(u"Current ", 3), "e:\\iTunes_Control\\iTunes\\itunesdb"},
        {"beside an iPod_Control database",
         {{"iTunes_Control/iTunes/iTunesCDB", itunesdb::CompressDatabase(stale)},
          {"iPod_Control/iTunes/iTunesDB", current}},
         false, TitlesOf(u"Current ", 3), "e:\\iPod_Control\\iTunes\\itunesdb"},
        {"left beside a media library",
         {{"iTunes_Control/iTunes/iTunesCDB", itunesdb::CompressDatabase(stale)}}, true,
         {u"Library"}, "e:\\iTunes_Control\\iTunes\\MediaLibrary.sqlitedb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so files written for an earlier case cannot affect this
        // one.
        ipod_ = std::make_unique<testsupport::IPodFolder>();
        for (const auto& [name, bytes] : c.files)
            ipod_->WriteFile(name, bytes);
        // When a MediaLibrary.sqlitedb is present it is read instead of the iTunesCDB beside it,
        // and its single "Library" song is expected.
        if (c.mediaLibrary)
            medialibrary::WriteMediaLibrary(
                (ipod_->Path() / "iTunes_Control/iTunes/MediaLibrary.sqlitedb").string(), library);
        TiPod pod;
        pod.DriveRoot = ipod_->DriveRoot();

        // In the case with both folders, the plain iTunesDB in iPod_Control is read instead of the
        // compressed file in iTunes_Control.
        pod.LoadDatabase();

        EXPECT_EQ(Titles(pod), c.titles);
        EXPECT_EQ(pod.DatabasePath(), c.path);
    }
}

TEST_F(DatabaseFileTest, AnEmptyITunesDBWithoutACompressedOneIsStillRead) {
    TiPod pod = Earlier();
    ipod_->WriteDatabase({});
    ipod_->WriteCompressedDatabase({});
    // Both files exist but are empty. The load must still drop the two earlier songs and set the
    // count to zero.
    pod.LoadDatabase();
    EXPECT_TRUE(pod.Songs.empty());
    EXPECT_EQ(pod.SongCount, 0);
}

// --- Compressed databases read like plain ones ----------------------------------------------

TEST_F(DatabaseFileTest, CompressedDatabasesReadFieldByFieldLikeTheirPlainFiles) {
    // Covers four section orders, one of them with only two sections, and each order is tried with
    // header lengths 0xBC and 0xF4.
    const std::vector<std::uint32_t> orders[] = {
        itunesdb::kOrderITunes, itunesdb::kOrderOld, itunesdb::kOrderGtkpod, {2, 1}};
    for (const auto& order : orders) {
        for (const std::uint32_t header : {0xBCu, 0xF4u}) {
            SCOPED_TRACE(testing::PrintToString(order) + " header " + std::to_string(header));
            itunesdb::DatabaseSpec songs = NumberedSongs(u"Song ", 30, order, header);
            // Track 3 gets video data and track 4 a non-ASCII UTF-8 composer, so the
            // field-by-field comparison covers these objects too.
            songs.tracks[3].objects.push_back(itunesdb::VideoData());
            songs.tracks[4].objects.push_back(itunesdb::Utf8Text(itunesdb::kComposer, "Dvořák"));
            const Bytes plain = itunesdb::WriteITunesDB(songs);
            // Song 1's location matches this path, so its size is read from disk: 3621468 /
            // 1048576 ≈ 3.4537, shown as "3.45MB".
            ipod_->AddSongFile(":iPod_Control:Music:F01:Song 1.mp3", 3621468);
            ipod_->WriteDatabase(plain);
            TiPod expected;
            expected.DriveRoot = ipod_->DriveRoot();
            expected.LoadDatabase();
            // The plain file is emptied so that the compressed file is the only source of the
            // catalogue.
            ipod_->WriteDatabase({});
            ipod_->WriteCompressedDatabase(itunesdb::CompressDatabase(plain));

            TiPod pod;
            pod.DriveRoot = ipod_->DriveRoot();
            pod.LoadDatabase();

            ExpectSameCatalogue(pod, expected);
            EXPECT_EQ(pod.Songs[1].SizeText, u"3.45MB");
            EXPECT_EQ(pod.Songs[4].Composer, u"Dvořák");
            // The compressed file is removed so the next iteration's expected load reads the plain
            // file rather than this one.
            fs::remove(ipod_->CompressedDatabasePath());
        }
    }
}

TEST_F(DatabaseFileTest, RealDatabaseCompressedReadsLikeThePlainFile) {
    const Bytes plain = RealDatabase();
    if (plain.empty()) {
        GTEST_SKIP() << "no fixture in " << QUILLMERE_FIXTURES_DIR;
    }
    ipod_->WriteDatabase(plain);
    TiPod expected;
    expected.DriveRoot = ipod_->DriveRoot();
    expected.LoadDatabase();
    ASSERT_EQ(expected.SongCount, 23);
    const Bytes compressed = itunesdb::CompressDatabase(plain);
    // The fixture must actually shrink when compressed, so the compressed bytes are not just a
    // copy of the plain file.
    ASSERT_LT(compressed.size(), plain.size());

    const struct {
        const char* name;
        std::optional<Bytes> beside;
    } cases[] = {
        {"no iTunesDB", std::nullopt},
        {"an empty iTunesDB", Bytes{}},
        {"a stale iTunesDB", Database(u"Stale ", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a plain file and then adds the one the case names, if any.
        fs::remove(ipod_->DatabasePath());
        if (c.beside) {
            ipod_->WriteDatabase(*c.beside);
        }
        ipod_->WriteCompressedDatabase(compressed);
        TiPod pod;
        pod.DriveRoot = ipod_->DriveRoot();

        pod.LoadDatabase();

        ExpectSameCatalogue(pod, expected);
        // SurveyDatabase must count the same 23 songs straight from the drive.
        EXPECT_EQ(SurveyDatabase(ipod_->DriveRoot()).SongsRead, 23);
    }
}

// --- Hostile compressed files ---------------------------------------------------------------

TEST_F(DatabaseFileTest, DamagedCompressedFilesFailAndLeaveNoSongs) {
    // A header of 0xF4 bytes, so the deflate stream starts at offset 0xF4 in these files.
    const Bytes good = itunesdb::CompressDatabase(Database(u"Current ", 20));
    const std::size_t header = 0xF4;
    Bytes notZlib = Database(u"Current ", 20);
    // This test uses offset 0xA8 as the compression flag.
    notZlib[0xA8] = std::byte{1}; // says compressed, holds a plain body
    // The bomb keeps the real header and replaces the body with a stream of deflated zeros.
    Bytes bomb(good.begin(), good.begin() + header);
    const Bytes zeros = DeflatedZeros(64); // 64 MiB from well under 100 KiB: far past 256 times
    bomb.insert(bomb.end(), zeros.begin(), zeros.end());
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"header only", Bytes(good.begin(), good.begin() + header)},
        {"cut after the stream's header", Bytes(good.begin(), good.begin() + header + 2)},
        {"cut in the middle", Bytes(good.begin(), good.begin() + (header + good.size()) / 2)},
        {"cut one byte short", Bytes(good.begin(), good.end() - 1)},
        {"a byte of the stream changed", Flipped(good, header + (good.size() - header) / 3)},
        {"its checksum changed", Flipped(good, good.size() - 1)},
        {"flag set on a plain body", notZlib},
        {"inflating without end", bomb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the earlier songs and a stale iTunesDB are present, so a failure that fell back to
        // either of them would show up.
        TiPod pod = Earlier();
        ipod_->WriteDatabase(Database(u"Stale ", 4));
        ipod_->WriteCompressedDatabase(c.bytes);

        ExpectStreamReadError(pod);

        // Neither the songs of the load before nor those of the stale iTunesDB.
        EXPECT_TRUE(pod.Songs.empty());
        EXPECT_EQ(pod.SongCount, 0);
        // Besides the throw, the pod's reading state records Unreadable with the same problem
        // text.
        EXPECT_EQ(pod.Reading.Condition, DatabaseReading::State::Unreadable);
        EXPECT_EQ(pod.Reading.Problem, "Stream read error");
    }
}

TEST_F(DatabaseFileTest, HeadersThatCannotHoldTheFlagReadAsTheyStand) {
    Bytes shortHeader =
        itunesdb::WriteITunesDB(NumberedSongs(u"Short ", 3, itunesdb::kOrderOld, 0xA8));
    shortHeader[0xA8] = std::byte{1}; // the first byte after the header, not a flag
    Bytes beyondTheFile = itunesdb::CompressDatabase(Database(u"Current ", 3));
    // Offset 4 holds the header length. It is set to one byte past the file's size.
    itunesdb::PutU32(beyondTheFile, 4, static_cast<std::uint32_t>(beyondTheFile.size() + 1));
    const struct {
        const char* name;
        Bytes bytes;
        std::size_t songs;
    } cases[] = {
        {"header of 0xA8 bytes", shortHeader, 3},
        {"header longer than the file", beyondTheFile, 0},
        {"a few bytes", Bytes(8, std::byte{1}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ipod_->WriteCompressedDatabase(c.bytes);
        TiPod pod;
        pod.DriveRoot = ipod_->DriveRoot();
        ASSERT_NO_THROW(pod.LoadDatabase());
        EXPECT_EQ(pod.Songs.size(), c.songs);
        // SongCount must equal the number of songs actually read, even when that number is zero.
        EXPECT_EQ(pod.SongCount, static_cast<std::int32_t>(pod.Songs.size()));
    }
}

// Random damage to a compressed file: a clean "Stream read error", or a catalogue the reader
// could walk; never anything read outside the buffer (the sanitizer builds check that).
TEST_F(DatabaseFileTest, SurvivesRandomlyDamagedCompressedFiles) {
    itunesdb::DatabaseSpec songs = NumberedSongs(u"Song ", 12, itunesdb::kOrderGtkpod);
    songs.tracks[2].objects.push_back(itunesdb::Utf8Text(itunesdb::kAlbum, "Ελληνικά"));
    songs.tracks[5].objects.push_back(itunesdb::Chapter());
    const Bytes base = itunesdb::CompressDatabase(itunesdb::WriteITunesDB(songs));
    // A fixed seed makes the 400 rounds repeat exactly from run to run.
    std::mt19937 random(424242);
    // One pod is reused for all rounds, so the count check also catches songs left over from an
    // earlier round.
    TiPod pod;
    pod.DriveRoot = ipod_->DriveRoot();
    int failures = 0;
    for (int round = 0; round < 400; ++round) {
        Bytes bytes = base;
        // k runs from a value of 0 to 3 down to 0, so each round replaces between one and four
        // random bytes.
        for (int k = static_cast<int>(random() % 4); k >= 0; --k) {
            bytes[random() % bytes.size()] = static_cast<std::byte>(random() & 0xFF);
        }
        // About a third of the rounds are also cut to a random shorter length, which can be zero.
        if (random() % 3 == 0) {
            bytes.resize(random() % bytes.size());
        }
        ipod_->WriteCompressedDatabase(bytes);
        try {
            pod.LoadDatabase();
        } catch (const platform::OsError& error) {
            ASSERT_EQ(std::string(error.what()), "Stream read error");
            ++failures;
        }
        ASSERT_EQ(pod.SongCount, static_cast<std::int32_t>(pod.Songs.size()));
    }
    // At least one round must fail, showing that damage is detected and not only survived.
    EXPECT_GT(failures, 0);
}

// --- How a reading goes, without a catalogue ---------------------------------------------------

TEST_F(DatabaseFileTest, TheSurveyReadsAsTheCatalogueDoes) {
    using State = DatabaseReading::State;
    Layout negativeLayout;
    Bytes negative = itunesdb::WriteITunesDB(NumberedSongs(u"Song ", 2, {2, 1}), negativeLayout);
    // The track count at trackListOffset + 8 becomes 0xFFFFFFFB, which is -5 as a signed 32-bit
    // value. The case expects Unreadable with nothing read.
    itunesdb::PutU32(negative, negativeLayout.trackListOffset + 8, 0xFFFFFFFB);
    Layout cutLayout;
    const Bytes full = itunesdb::WriteITunesDB(NumberedSongs(u"Song ", 44, {2, 1}), cutLayout);
    // Cut 30 bytes into the thirteenth track (index 12), so 12 whole songs are read out of 44
    // claimed and the state is Damaged.
    const Bytes cut(full.begin(),
                    full.begin() + static_cast<std::ptrdiff_t>(cutLayout.trackOffsets[12] + 30));
    const struct {
        const char* name;
        Bytes database;
        State state;
        std::int32_t read;
        std::int32_t claimed;
    } cases[] = {
        {"track list first",
         itunesdb::WriteITunesDB(NumberedSongs(u"Song ", 7, itunesdb::kOrderOld)), State::Whole, 7,
         7},
        {"track list second", itunesdb::WriteITunesDB(NumberedSongs(u"Song ", 9)), State::Whole, 9,
         9},
        {"no tracks", itunesdb::WriteITunesDB(NumberedSongs(u"Song ", 0)), State::Whole, 0, 0},
        {"cut short", cut, State::Damaged, 12, 44},
        {"a count below zero", negative, State::Unreadable, 0, 0},
        {"no track list in the first two sections",
         itunesdb::WriteITunesDB(NumberedSongs(u"Song ", 4, {2, 3, 1})), State::Unreadable, 0, 0},
        {"an empty file", {}, State::Empty, 0, 0},
    };
    for (const auto& c : cases) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain"));
            // The empty file is tried only as a plain file.
            if (compressed && c.database.empty()) {
                continue;
            }
            // Both files are removed first, so only the file this round writes can be found.
            fs::remove(ipod_->DatabasePath());
            fs::remove(ipod_->CompressedDatabasePath());
            if (compressed) {
                ipod_->WriteCompressedDatabase(itunesdb::CompressDatabase(c.database));
            } else {
                ipod_->WriteDatabase(c.database);
            }
            TiPod pod;
            pod.DriveRoot = ipod_->DriveRoot();
            pod.LoadDatabase();

            const DatabaseReading survey = SurveyDatabase(ipod_->DriveRoot());

            EXPECT_EQ(survey.Condition, c.state);
            EXPECT_EQ(survey.SongsRead, c.read);
            EXPECT_EQ(survey.SongsClaimed, c.claimed);
            // The survey is compared with the pod's own reading state, not only with the expected
            // values.
            EXPECT_EQ(survey.Condition, pod.Reading.Condition);
            EXPECT_EQ(survey.SongsRead, pod.Reading.SongsRead);
            EXPECT_EQ(survey.Problem, pod.Reading.Problem);
        }
    }
    fs::remove(ipod_->DatabasePath());
    fs::remove(ipod_->CompressedDatabasePath());
    // With neither file on the drive, the survey reports Missing.
    EXPECT_EQ(SurveyDatabase(ipod_->DriveRoot()).Condition, State::Missing);
}

TEST_F(DatabaseFileTest, TheSurveyOfAStreamThatDoesNotInflateSaysWhy) {
    const Bytes compressed =
        itunesdb::CompressDatabase(itunesdb::WriteITunesDB(NumberedSongs(u"Song ", 500)));
    // Only the first 4096 bytes of a 500-song compressed database are kept, so the stream ends
    // before the inflated body is complete.
    ipod_->WriteCompressedDatabase(Bytes(compressed.begin(), compressed.begin() + 4096));

    const DatabaseReading survey = SurveyDatabase(ipod_->DriveRoot());

    EXPECT_EQ(survey.Condition, DatabaseReading::State::Unreadable);
    // The survey reports the same text that LoadDatabase throws for a stream that does not
    // inflate.
    EXPECT_EQ(survey.Problem, "Stream read error");
}

} // namespace
