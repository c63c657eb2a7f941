/*
 * Runs the built quillmere-cli as a separate process and checks its list, playlists and copy
 * commands and its usage, help and version output. Each test builds a database with the itunesdb
 * writer and places it in a temporary iPod folder. It then runs the program through RunCli with a
 * fresh, empty data folder and compares the exact standard output, standard error and exit status.
 * The expected statuses are 0 for success, 1 for a database that could be read only in part or not
 * at all, and 2 for a usage error. Several tests also confirm that nothing is written to the iPod
 * or to the data folder.
 */
#include "tests/support/cli_runner.h"
#include "tests/support/ipod_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<std::byte>;
namespace fs = std::filesystem;

// The twelve song columns of a plain listing, separated by tabs and ended by one newline. Every
// expected listing begins with this text.
const std::string kHeader = "Title\tFile Size\tAlbum\tArtist\tGenre\tFiletype\tComment\tEQSetting\t"
                            "Composer\tGrouping\tTrackId\tLocation\n";

// The runner's result plus one flag, set by RunCli after the program exits.
struct CliRun : testsupport::CliRun {
    bool homeTouched = false; // anything written into the data folder
};

// Runs the built quillmere-cli with an en_US locale and a data folder of its own.
CliRun RunCli(const std::vector<std::string>& arguments) {
    // Each call makes its own data folder inside a new scratch folder, so one run never sees what
    // an earlier run wrote there.
    testsupport::TempFolder scratch;
    const fs::path home = scratch.Path() / "home";
    fs::create_directory(home);
    CliRun run{testsupport::RunProgram(QUILLMERE_CLI_PATH, arguments, home), false};
    // The home folder was created empty just before the run, so any entry in it now was written by
    // the program.
    run.homeTouched = !fs::is_empty(home);
    return run;
}

// Three songs chosen for edge cases. The first has every text field set, with control characters
// in the comment. The second has a non-ASCII title and a negative track id. The third has empty
// title and location and track id 0.
std::vector<itunesdb::SongFields> SampleSongs() {
    itunesdb::SongFields first =
        itunesdb::SongWith(11, u"Für Elise", u":iPod_Control:Music:F00:AAAA.mp3");
    first.album = u"Piano Works";
    first.artist = u"Beethoven";
    first.genre = u"Classical";
    first.fileType = u"MPEG audio file";
    // The comment holds a backslash, a tab, a newline and a carriage return. The listing must
    // escape these so that each song stays on one line of tab-separated fields.
    first.comment = u"back\\slash\ttab\nline\rreturn";
    first.eqSetting = u"Classical";
    first.composer = u"Ludwig van Beethoven";
    first.grouping = u"Bagatelles";
    itunesdb::SongFields second =
        itunesdb::SongWith(-5, u"夜に駆ける", u":iPod_Control:Music:F01:BBBB.m4a");
    second.artist = u"YOASOBI";
    itunesdb::SongFields third = itunesdb::SongWith(0, u"", u"");
    return {first, second, third};
}

// The expected song lines for SampleSongs. The backslash is doubled and the control characters
// appear as \t, \n and \r. Only the first song shows a File Size, because the tests add only its
// file, 3621468 bytes: 3621468 / 1048576 ≈ 3.4537, which prints as 3.45MB.
const std::string kSampleLines =
    "Für Elise\t3.45MB\tPiano Works\tBeethoven\tClassical\tMPEG audio file\t"
    "back\\\\slash\\ttab\\nline\\rreturn\tClassical\tLudwig van Beethoven\tBagatelles\t11\t"
    ":iPod_Control:Music:F00:AAAA.mp3\n"
    "夜に駆ける\t\t\tYOASOBI\t\t\t\t\t\t\t-5\t:iPod_Control:Music:F01:BBBB.m4a\n"
    "\t\t\t\t\t\t\t\t\t\t0\t\n";

// Builds database bytes from song fields. The section order and header length can be changed so
// that tests can show the listing does not depend on them.
Bytes Database(const std::vector<itunesdb::SongFields>& songs,
               std::vector<std::uint32_t> order = itunesdb::kOrderITunes,
               std::uint32_t headerLength = 0xBC) {
    itunesdb::DatabaseSpec database;
    database.headerLength = headerLength;
    database.sectionOrder = std::move(order);
    for (const auto& fields : songs) {
        database.tracks.push_back(itunesdb::Song(fields));
    }
    return itunesdb::WriteITunesDB(database);
}

// The decimal digits of number as UTF-16 text, for example 42 gives u"42". A minus sign is kept
// for negative numbers.
std::u16string AsciiNumber(int number) {
    const std::string digits = std::to_string(number);
    return {digits.begin(), digits.end()};
}

// The --all-fields listing of `lines` (song columns, one line per song): the header, then each
// line followed by its song's `facts` and an empty Artwork field (no artwork database).
std::string WithFacts(std::string lines, const std::vector<std::string>& facts) {
    // The extra column names go just before the header's final newline, so they follow Location on
    // the same line.
    std::string header = kHeader;
    header.insert(header.size() - 1,
                  "\tAlbum Artist\tTrack\tTrack Count\tDisc\tDisc Count\tYear\tCompilation"
                  "\tLength (ms)\tRating\tPlay Count\tSkip Count\tLast Played\tLast Skipped"
                  "\tDate Added\tBit Rate\tSample Rate\tBPM\tKind\tChecked\tPersistent ID"
                  "\tArtwork");
    // At each newline, inserts that line's facts and a tab, then moves past the inserted text and
    // the newline. For example, "A\n" with facts {"\tX"} becomes "A\tX\t\n", where the trailing
    // tab leaves the empty Artwork field. facts.at throws if there are more lines than facts.
    for (std::size_t at = 0, line = 0; (at = lines.find('\n', at)) != std::string::npos; ++line) {
        const std::string fields = facts.at(line) + "\t";
        lines.insert(at, fields);
        at += fields.size() + 1;
    }
    return header + lines;
}

// Counts newline characters, so a final line without a newline is not counted.
std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CliListTest, PrintsEverySongInCatalogueOrder) {
    // The same songs are written in all three section orders. The expected listing is identical
    // each time, so the output must not depend on where the track list sits in the file.
    const std::vector<std::uint32_t> orders[] = {itunesdb::kOrderITunes, itunesdb::kOrderGtkpod,
                                                 itunesdb::kOrderOld};
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::PrintToString(order));
        // Also uses a header length other than Database's default.
        const Bytes database = Database(SampleSongs(), order, 0x68);
        testsupport::IPodFolder ipod(database);
        ipod.AddSongFile(":iPod_Control:Music:F00:AAAA.mp3", 3621468);
        // The database bytes are compared before and after the run, which shows that list only
        // reads.
        const auto before = testsupport::ReadFile(ipod.DatabasePath());

        const CliRun run = RunCli({"list", ipod.Str()});

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, kHeader + kSampleLines);
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(run.homeTouched) << "no registry, no drive-map file";
        EXPECT_EQ(testsupport::ReadFile(ipod.DatabasePath()), before);
    }
}

// Enough songs that the list is written out in two halves at once: each line once, in order,
// escaped and converted as in a short list.
TEST(CliListTest, ALargeCatalogueIsPrintedWholeInCatalogueOrder) {
    // 4001 songs cycle through the three samples with sample = i % 3, and each title gets " i"
    // appended. For example, i = 4 takes sample 1 and its title ends in " 4".
    constexpr int kSongs = 4001;
    const std::vector<itunesdb::SongFields> samples = SampleSongs();
    std::vector<std::string> sampleLines;
    std::istringstream lines(kSampleLines);
    for (std::string line; std::getline(lines, line);)
        sampleLines.push_back(line);
    std::vector<itunesdb::SongFields> songs;
    std::string expected = kHeader;
    for (int i = 0; i < kSongs; ++i) {
        const std::size_t sample = static_cast<std::size_t>(i) % samples.size();
        itunesdb::SongFields song = samples[sample];
        song.title += u" " + AsciiNumber(i);
        songs.push_back(song);
        const std::string& line = sampleLines[sample];
        // The expected line is the sample line with the suffix inserted at the end of the title
        // field, just before its first tab.
        const std::size_t titleEnd = line.find('\t');
        expected += line.substr(0, titleEnd) + " " + std::to_string(i) + line.substr(titleEnd) + "\n";
    }
    testsupport::IPodFolder ipod(Database(songs));
    ipod.AddSongFile(":iPod_Control:Music:F00:AAAA.mp3", 3621468);

    const CliRun run = RunCli({"list", ipod.Str()});

    EXPECT_EQ(run.status, 0);
    // The line count is checked first, so a missing or repeated line shows up as a wrong count
    // before the long full comparison.
    EXPECT_EQ(LineCount(run.out), std::size_t{kSongs + 1});
    EXPECT_EQ(run.out, expected);
}

TEST(CliListTest, AllFieldsAddsTheTrackFactsAfterTheSongColumns) {
    std::vector<itunesdb::SongFields> songs = SampleSongs();
    songs[0].albumArtist = u"Various\tArtists";
    // Every fact is set for the first song. The expected output shows how each is printed. The tab
    // in Album Artist appears as \t, compilation as 1, and Kind 0x8 as Audiobook. Play Count stays
    // at 7, so otherPlayCount 2 is not added to it. A lastSkipped of 0 gives an empty field, and
    // the persistent id is printed as 16 uppercase hex digits.
    songs[0].numbers = {.compilation = true,
                        .lengthMs = 185'250,
                        .trackNumber = 4,
                        .trackCount = 11,
                        .year = 1810,
                        .discNumber = 1,
                        .discCount = 2,
                        .rating = 60,
                        .bitRate = 192,
                        .sampleRate = 48000,
                        .playCount = 7,
                        .otherPlayCount = 2,
                        .lastPlayed = 3'445'116'966,
                        .dateAdded = 3'034'627'200,
                        .persistentId = 0x509D4A4F72C58340,
                        .bpm = 128,
                        .skipCount = 1,
                        .lastSkipped = 0,
                        .mediaKind = 0x8};
    // Lengths are set to 0 so that the Length column reads 0 for both of the other songs.
    songs[1].numbers.lengthMs = 0;
    // Song two is marked unchecked and listed with Checked 0. Its persistent id 0xAB is
    // zero-padded to 00000000000000AB and its Kind 0x4 reads Podcast. Song three has Kind 0
    // (Music) and an empty persistent id field.
    songs[1].numbers.unchecked = true;
    songs[1].numbers.persistentId = 0xAB;
    songs[1].numbers.mediaKind = 0x4;
    songs[2].numbers.lengthMs = 0;
    songs[2].numbers.mediaKind = 0;
    testsupport::IPodFolder ipod(Database(songs));
    ipod.AddSongFile(":iPod_Control:Music:F00:AAAA.mp3", 3621468);

    const CliRun plain = RunCli({"list", ipod.Str()});
    const CliRun all = RunCli({"list", "--all-fields", ipod.Str()});

    EXPECT_EQ(plain.out, kHeader + kSampleLines) << "the facts only when asked for";
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out, WithFacts(kSampleLines,
                                 {"\tVarious\\tArtists\t4\t11\t1\t2\t1810\t1\t185250"
                                  "\t60\t7\t1\t2013-03-03 00:56:06\t\t2000-02-29 00:00:00"
                                  "\t192\t48000\t128\tAudiobook\t1\t509D4A4F72C58340",
                                  "\t\t0\t0\t0\t0\t0\t0\t0"
                                  "\t0\t0\t0\t\t\t\t128\t44100\t0\tPodcast\t0\t00000000000000AB",
                                  "\t\t0\t0\t0\t0\t0\t0\t0"
                                  "\t0\t0\t0\t\t\t\t128\t44100\t0\tMusic\t1\t"}));
    EXPECT_EQ(all.err, "");
}

// Two songs played and rated on the iPod since it was last synced.
Bytes PlayedDatabase() {
    // Both songs get the same numbers: rating 40, 5 plays, 1 skip and one last-played time. The
    // Play Counts tests then change them.
    std::vector<itunesdb::SongFields> songs = {
        itunesdb::SongWith(1, u"A", u":iPod_Control:Music:F00:A.mp3"),
        itunesdb::SongWith(2, u"B", u":iPod_Control:Music:F00:B.mp3")};
    for (itunesdb::SongFields& song : songs) {
        song.numbers = {.lengthMs = 0,
                        .rating = 40,
                        .playCount = 5,
                        .lastPlayed = 3'600'000'000,
                        .skipCount = 1,
                        .mediaKind = 0};
    }
    return Database(songs);
}

TEST(CliListTest, PlaysSinceTheLastSyncAreAddedToTheDatabases) {
    testsupport::IPodFolder ipod(PlayedDatabase());
    // Play Counts entries follow the database's track order. The first entry adds 2 plays and 3
    // skips and brings a new rating and new times. So A lists rating 100, plays 5 + 2 = 7 and
    // skips 1 + 3 = 4, with both times taken from the file. B's entry changes only the rating, to
    // the 40 it already has, so B lists 40, 5 and 1 unchanged.
    const Bytes playCounts = itunesdb::WritePlayCounts({{.plays = 2,
                                                         .lastPlayed = 3'700'000'000,
                                                         .rating = 100,
                                                         .skips = 3,
                                                         .lastSkipped = 3'650'000'000},
                                                        {.rating = 40}});
    const fs::path file = ipod.WriteFile("iPod_Control/iTunes/Play Counts", playCounts);
    const auto before = testsupport::ReadFile(file);

    const CliRun run = RunCli({"list", "--all-fields", ipod.Str()});

    EXPECT_EQ(run.status, 0);
    const std::string numbers = "\t\t0\t0\t0\t0\t0\t0\t0";
    EXPECT_EQ(run.out, WithFacts("A\t\t\t\t\t\t\t\t\t\t1\t:iPod_Control:Music:F00:A.mp3\n"
                                 "B\t\t\t\t\t\t\t\t\t\t2\t:iPod_Control:Music:F00:B.mp3\n",
                                 {numbers + "\t100\t7\t4\t2021-03-31 01:46:40\t2019-08-30 08:53:20"
                                            "\t\t128\t44100\t0\tMusic\t1\t",
                                  numbers + "\t40\t5\t1\t2018-01-28 16:00:00\t"
                                            "\t\t128\t44100\t0\tMusic\t1\t"}));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testsupport::ReadFile(file), before) << "nothing is written to the iPod";
}

TEST(CliListTest, APlayCountsFileForOtherTracksIsPassedOverWithAWarning) {
    testsupport::IPodFolder ipod(PlayedDatabase());
    // This Play Counts file holds one entry, while the database holds two tracks.
    const fs::path file = ipod.WriteFile("iPod_Control/iTunes/Play Counts",
                                         itunesdb::WritePlayCounts({{.plays = 9}}, 0x10));

    const CliRun run = RunCli({"list", "--all-fields", ipod.Str()});

    EXPECT_EQ(run.status, 0);
    // The database values 40, 5 and 1 remain in the listing. A Play Count of 14 would mean the
    // entry's 9 plays had been added to 5.
    EXPECT_NE(run.out.find("\t40\t5\t1\t2018-01-28 16:00:00\t"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\t14\t"), std::string::npos);
    EXPECT_EQ(run.err, "quillmere-cli: " + file.string() +
                           " passed over: it holds 1 entries for 2 tracks\n");
}

TEST(CliListTest, FolderGivenRelativeOrWithATrailingSlash) {
    testsupport::IPodFolder ipod(
        Database({itunesdb::SongWith(3, u"Only", u":iPod_Control:Music:F00:X.mp3")}));
    const std::string expected =
        kHeader + "Only\t\t\t\t\t\t\t\t\t\t3\t:iPod_Control:Music:F00:X.mp3\n";
    const fs::path previous = fs::current_path();
    // The current directory becomes the iPod folder's parent, so the folder's bare name works as a
    // relative path. It is restored right after the two runs, before any check.
    fs::current_path(ipod.Path().parent_path());

    const CliRun relative = RunCli({"list", ipod.Path().filename().string()});
    const CliRun slash = RunCli({"list", ipod.Str() + "/"});
    fs::current_path(previous);

    EXPECT_EQ(relative.status, 0);
    EXPECT_EQ(relative.out, expected);
    EXPECT_EQ(slash.status, 0);
    EXPECT_EQ(slash.out, expected);
}

TEST(CliListTest, EmptyTrackListPrintsTheHeaderOnly) {
    // A database with no tracks still succeeds and prints the header line alone.
    testsupport::IPodFolder ipod(Database({}));
    const CliRun run = RunCli({"list", ipod.Str()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kHeader);
}

TEST(CliListTest, RealDatabase) {
    const fs::path fixture = fs::path(QUILLMERE_FIXTURES_DIR) / "real/gtkpod-23-tracks";
    // The fixture is optional, so the test is skipped instead of failing when it is absent.
    if (!fs::exists(fixture / "iPod_Control/iTunes/iTunesDB")) {
        GTEST_SKIP() << "no fixture at " << fixture;
    }
    const CliRun run = RunCli({"list", fixture.string()});

    EXPECT_EQ(run.status, 0);
    // 24 lines are the header plus the fixture's 23 tracks. The last line checks that non-ASCII
    // punctuation in the fields comes through unchanged.
    EXPECT_EQ(LineCount(run.out), 24u);
    EXPECT_EQ(run.out.substr(0, kHeader.size()), kHeader);
    const std::string last = "S06E01 – We Need to Talk About Ubuntu\t\tUbuntu Podcast » MP3\t"
                             "Ubuntu UK Podcast\tPodcast\tmp3\t\t\t\t\t74\t"
                             ":iPod_Control:Music:F00:libgpod863057.mp3\n";
    ASSERT_GE(run.out.size(), last.size());
    EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
}

TEST(CliListTest, HostileDatabasesNeitherCrashNorHang) {
    // Order {2, 1} puts the playlists first and the track list last, so cutting the file in half
    // damages the track list.
    const Bytes good = Database(SampleSongs(), {2, 1});
    std::vector<std::pair<std::string, Bytes>> cases;
    cases.emplace_back("empty file", Bytes{});
    cases.emplace_back("truncated", Bytes(good.begin(), good.begin() + good.size() / 2));
    Bytes huge = good;
    // Every count and length of the track list made as large as it goes.
    for (std::size_t offset = 0; offset + 4 <= huge.size(); offset += 4) {
        if (itunesdb::GetU32(huge, offset) < 0x1000 && itunesdb::GetU32(huge, offset) > 0) {
            itunesdb::PutU32(huge, offset, INT_MAX);
        }
    }
    cases.emplace_back("every small number at its maximum", huge);
    std::mt19937 random(7);
    Bytes noise(1 << 16);
    for (std::byte& b : noise) {
        b = static_cast<std::byte>(random() & 0xFF);
    }
    cases.emplace_back("random bytes", noise);
    Bytes zeros(1 << 16, std::byte{0});
    cases.emplace_back("zeros", zeros);

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        testsupport::IPodFolder ipod(bytes);
        const CliRun run = RunCli({"list", ipod.Str()});
        // None of them is whole: what could be read, then why the rest could not.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out.substr(0, kHeader.size()), kHeader);
        // At most the header plus one line per 20 bytes of input. For the empty file this allows
        // only the header.
        EXPECT_LE(LineCount(run.out), 1 + bytes.size() / 20);
        EXPECT_NE(run.err.find("; --scan lists the songs from the song files\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    }
}

// A damaged database: list, playlists and copy each give what was read whole, then one line on
// standard error that names the folder, says what is wrong and offers --scan, and status 1.
TEST(CliDamagedDatabaseTest, CommandsGiveWhatWasReadWholeAndSayWhatIsWrong) {
    // 44 songs with track ids 100 to 143, titled "Song i" and stored as S0.mp3 to S43.mp3. The
    // playlist Mix holds ids 101 and 130.
    itunesdb::DatabaseSpec damaged;
    damaged.sectionOrder = {2, 1}; // the playlists whole, the track list last and cut
    for (int i = 0; i < 44; ++i) {
        const std::u16string number = AsciiNumber(i);
        damaged.tracks.push_back(itunesdb::Song(itunesdb::SongWith(
            100 + i, u"Song " + number, u":iPod_Control:Music:F00:S" + number + u".mp3")));
    }
    damaged.playlists = {{.name = u"Mix", .trackIds = {101, 130}}};
    itunesdb::Layout layout;
    // layout receives the offset of each track item as it is written. trackOffsets[12] is where
    // the 13th item starts.
    const Bytes whole = itunesdb::WriteITunesDB(damaged, layout);
    std::mt19937 random(50000);
    Bytes noise(50000);
    for (std::byte& b : noise) {
        b = static_cast<std::byte>(random() & 0xFF);
    }
    // When the file is cut 100 bytes into the 13th item, songs 0 to 11 are read whole. Mix then
    // lists only id 101, because id 130 is song 30 and falls beyond the cut, which gives "Mix\t1".
    const struct {
        const char* name;
        Bytes database;
        std::string fault;
        int songs;
        std::string playlists;
    } cases[] = {
        {"cut inside the 13th track item",
         Bytes(whole.begin(),
               whole.begin() + static_cast<std::ptrdiff_t>(layout.trackOffsets[12] + 100)),
         "the music database is damaged: 12 of 44 songs could be read", 12, "Mix\t1\n"},
        {"random bytes", noise, "the music database cannot be read: no track list", 0, ""},
        {"an empty file", {}, "the music database is empty", 0, ""},
    };
    const std::string scan = "; --scan lists the songs from the song files\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::IPodFolder ipod(c.database);
        // All 44 song files exist in every case, so the number of copies depends only on how many
        // songs the database gave.
        for (int i = 0; i < 44; ++i) {
            ipod.AddSongFile(":iPod_Control:Music:F00:S" + std::to_string(i) + ".mp3", 1000);
        }
        testsupport::TempFolder destination;

        const CliRun list = RunCli({"list", ipod.Str()});
        const CliRun playlists = RunCli({"playlists", ipod.Str()});
        const CliRun copy = RunCli({"copy", ipod.Str(), destination.Str(), "--all"});

        EXPECT_EQ(list.status, 1);
        EXPECT_EQ(list.err, "quillmere-cli: " + ipod.Str() + ": " + c.fault + scan);
        ASSERT_EQ(LineCount(list.out), 1u + static_cast<std::size_t>(c.songs));
        if (c.songs > 0) {
            // "Song 0\t" is 7 characters: the first listed song is the database's first.
            EXPECT_EQ(list.out.substr(kHeader.size(), 7), "Song 0\t");
        }
        EXPECT_EQ(playlists.status, 1);
        EXPECT_EQ(playlists.out, c.playlists);
        // playlists reports with the same prefix and text as list, while copy names its command in
        // the prefix.
        EXPECT_EQ(playlists.err, list.err);
        EXPECT_EQ(copy.status, 1);
        EXPECT_EQ(LineCount(copy.out), static_cast<std::size_t>(c.songs));
        EXPECT_EQ(copy.err, "quillmere-cli copy: " + ipod.Str() + ": " + c.fault + scan);
        // The destination holds one file per song read: 12 for the cut database and none for the
        // others.
        EXPECT_EQ(static_cast<int>(std::distance(fs::directory_iterator(destination.Path()),
                                                 fs::directory_iterator())),
                  c.songs);
    }
}

TEST(CliListTest, FolderWithoutADatabaseIsAUsageError) {
    // A missing iTunesDB, an iTunesDB that is a folder, and an empty folder all give "no iPod
    // database". A missing path, a plain file and an empty string all give "is not a folder".
    // Every case ends with status 2 and nothing on standard output.
    testsupport::TempFolder root;
    fs::create_directories(root.Path() / "no-database/iPod_Control/iTunes");
    fs::create_directories(root.Path() / "database-is-a-folder/iPod_Control/iTunes/iTunesDB");
    fs::create_directories(root.Path() / "empty");
    root.WriteFile("a-file", "not a folder");
    const struct {
        std::string folder;
        std::string message;
    } cases[] = {
        {(root.Path() / "no-database").string(), "no iPod database"},
        {(root.Path() / "database-is-a-folder").string(), "no iPod database"},
        {(root.Path() / "empty").string(), "no iPod database"},
        {(root.Path() / "missing").string(), "is not a folder"},
        {(root.Path() / "a-file").string(), "is not a folder"},
        {"", "is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const CliRun run = RunCli({"list", c.folder});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST(CliListTest, DatabaseThatCannotBeReadIsAFailure) {
    testsupport::IPodFolder pipe;
    // A named pipe and a symlink to /dev/zero take the database's place. Each must give status 1,
    // no output and a "cannot read" message.
    ASSERT_EQ(mkfifo(pipe.DatabasePath().c_str(), 0600), 0);
    testsupport::IPodFolder device;
    fs::create_symlink("/dev/zero", device.DatabasePath());

    for (const testsupport::IPodFolder* ipod : {&pipe, &device}) {
        const CliRun run = RunCli({"list", ipod->Str()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("cannot read"), std::string::npos) << run.err;
    }
}

TEST(CliUsageTest, WrongArgumentsPrintTheUsage) {
    // The cases are: no arguments, list without a folder, too many arguments, a misspelled
    // command, a command written as an option, and --help or --version followed by another
    // argument. Each one prints the usage on standard error with status 2.
    const std::vector<std::string> cases[] = {
        {},         {"list"},          {"list", "a", "b"},       {"lits", "a"},
        {"--list"}, {"--help", "list"}, {"--version", "list"}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: quillmere-cli list FOLDER"), std::string::npos) << run.err;
    }
}

TEST(CliUsageTest, HelpPrintsTheUsageAndSucceeds) {
    // --help on its own prints the usage to standard output instead and succeeds.
    const CliRun run = RunCli({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage: quillmere-cli list FOLDER"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(CliUsageTest, VersionNamesTheProgramAndTheProjectsVersion) {
    // The version line is the program name, the project name in parentheses and the version the
    // build defines. Printing it must not touch the data folder.
    const CliRun run = RunCli({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("quillmere-cli (Quillmere) ") + QUILLMERE_VERSION + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.homeTouched);
}

} // namespace
