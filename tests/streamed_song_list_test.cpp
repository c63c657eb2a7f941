#include "cli/streamed_song_list.h"

#include "app/database/iPodcomponent.h"
#include "app/database/song_file_sizes.h"
#include "cli/list_lines.h"
#include "platform/text.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/ipod_folder.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::byte>;
constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

Bytes Database(const std::vector<itunesdb::SongFields>& songs, itunesdb::Layout* layout = nullptr) {
    itunesdb::DatabaseSpec database;
    for (const itunesdb::SongFields& song : songs)
        database.tracks.push_back(itunesdb::Song(song));
    itunesdb::Layout unused;
    return itunesdb::WriteITunesDB(database, layout ? *layout : unused);
}

// What list prints of the catalogue LoadDatabase reads, line by line.
std::string CatalogueLines(const TiPod& pod) {
    std::string lines;
    for (std::size_t i = 0; i < pod.Songs.size(); ++i) {
        cli::AppendListLine(lines, pod.Songs[i], pod.FactsAt(i), cli::ListColumns::Song);
        lines += '\n';
    }
    return lines;
}

struct Streamed {
    TiPod pod;
    std::string lines;
};

Streamed Stream(const std::string& driveRoot) {
    Streamed streamed;
    streamed.pod.DriveRoot = driveRoot;
    SongFileSizes sizes(driveRoot);
    cli::StreamedSongList lines;
    EXPECT_TRUE(streamed.pod.StreamDatabase(lines));
    const std::vector<const FolderFile*> files =
        sizes.FindFiles(lines.Count(), [&](std::size_t line) { return lines.LocationAt(line); });
    std::ostringstream out;
    lines.Write(out, [&](std::size_t line) {
        return streamed.pod.SizeTextAt(lines.LocationAt(line), files[line]);
    });
    streamed.lines = out.str();
    return streamed;
}

// The listing made as the database is walked is the one made from the catalogue: the same
// lines, the same reading, the same word on the Play Counts file, and no catalogue.
TEST(StreamedSongListTest, GivesTheLinesTheCatalogueGives) {
    // Sizes the folder lookups find, a file they leave to the file layer (another letter case),
    // files outside the Music folders or missing, fields that need escaping or conversion.
    std::vector<itunesdb::SongFields> varied = {
        itunesdb::SongWith(1, u"Für Elise", u":iPod_Control:Music:F00:AAAA.mp3"),
        itunesdb::SongWith(2, u"夜に駆ける", u":iPod_Control:Music:f01:bbbb.mp3"),
        itunesdb::SongWith(3, u"tab\there", u":Other:DDDD.mp3"),
        itunesdb::SongWith(4, u"", u""),
        itunesdb::SongWith(5, u"Gone", u":iPod_Control:Music:F00:GONE.mp3"),
    };
    varied[0].comment = u"back\\slash\nline";
    // Enough songs that the lines are put together on two threads.
    std::vector<itunesdb::SongFields> many;
    for (int i = 0; i < 4001; ++i) {
        const std::string location =
            ":iPod_Control:Music:F0" + std::to_string(i % 3) + ":S" + std::to_string(i) + ".mp3";
        many.push_back(itunesdb::SongWith(i,
                                          platform::text::AnsiToWide("Song " + std::to_string(i)),
                                          platform::text::AnsiToWide(location)));
    }
    itunesdb::Layout layout;
    const Bytes whole = Database(varied, &layout);
    const Bytes cut(whole.begin(),
                    whole.begin() + static_cast<std::ptrdiff_t>(layout.trackOffsets[2] + 40));
    const struct {
        const char* name;
        Bytes database;
        bool manyFiles;
        bool otherPlayCounts;
    } cases[] = {
        {"varied songs", whole, false, false},
        {"4001 songs, one file missing", Database(many), true, false},
        {"cut in the third track item, a Play Counts file for other tracks", cut, false, true},
        {"an empty file", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::IPodFolder ipod(c.database);
        ipod.AddSongFile(":iPod_Control:Music:F00:AAAA.mp3", MiB + MiB / 2);
        ipod.AddSongFile(":iPod_Control:Music:F01:BBBB.mp3", 2 * MiB);
        ipod.AddSongFile(":Other:DDDD.mp3", 5 * MiB);
        for (int i = 0; c.manyFiles && i < 4001; i += i == 1999 ? 2 : 1)
            ipod.AddSongFile(":iPod_Control:Music:F0" + std::to_string(i % 3) + ":S" +
                                 std::to_string(i) + ".mp3",
                             MiB + std::uint64_t(i) * 1000);
        if (c.otherPlayCounts)
            ipod.WriteFile("iPod_Control/iTunes/Play Counts",
                           itunesdb::WritePlayCounts({{.plays = 9}}, 0x10));
        TiPod catalogue;
        catalogue.DriveRoot = ipod.DriveRoot();
        catalogue.LoadDatabase();

        const Streamed streamed = Stream(ipod.DriveRoot());

        EXPECT_EQ(streamed.lines, CatalogueLines(catalogue));
        EXPECT_EQ(streamed.pod.Reading, catalogue.Reading);
        EXPECT_EQ(streamed.pod.PlayCountsProblem, catalogue.PlayCountsProblem);
        EXPECT_EQ(streamed.pod.SectionTable[1], catalogue.SectionTable[1]);
        EXPECT_TRUE(streamed.pod.Songs.empty());
        EXPECT_EQ(streamed.pod.GetSongCount(), 0);
    }
}

// An iPod whose catalogue holds more than its database's track list is left to LoadDatabase.
TEST(StreamedSongListTest, AMediaLibraryOrAShuffleListIsNotStreamed) {
    for (const char* other :
         {"iTunes_Control/iTunes/MediaLibrary.sqlitedb", "iPod_Control/iTunes/iTunesSD"}) {
        SCOPED_TRACE(other);
        testsupport::IPodFolder ipod(
            Database({itunesdb::SongWith(1, u"One", u":iPod_Control:Music:F00:A.mp3")}));
        ipod.WriteFile(other, Bytes{});
        TiPod pod;
        pod.DriveRoot = ipod.DriveRoot();
        cli::StreamedSongList lines;

        EXPECT_FALSE(pod.StreamDatabase(lines));
        std::ostringstream out;
        lines.Write(out, [](std::size_t) { return std::u16string(u"1.00MB"); });
        EXPECT_EQ(out.str(), "");
    }
}

// Memory that runs out in the middle of a line ends the walk before that song: the lines so far
// are listed whole, and the reading says why the rest is not.
TEST(StreamedSongListTest, RunningOutOfMemoryListsTheSongsBeforeIt) {
    // Its line takes half as much again as its text in the catalogue: only the line cannot be held.
    const std::u16string hugeTitle(400000, u'夜');
    testsupport::IPodFolder ipod(
        Database({itunesdb::SongWith(1, u"One", u":iPod_Control:Music:F00:A.mp3"),
                  itunesdb::SongWith(2, hugeTitle, u":iPod_Control:Music:F00:B.mp3"),
                  itunesdb::SongWith(3, u"Three", u":iPod_Control:Music:F00:C.mp3")}));
    TiPod pod;
    pod.DriveRoot = ipod.DriveRoot();
    cli::StreamedSongList lines;
    {
        const testsupport::ScopedAllocationLimit outOfMemory(1 << 20);
        EXPECT_NO_THROW(pod.StreamDatabase(lines));
    }
    SongFileSizes sizes(ipod.DriveRoot());
    std::ostringstream out;
    lines.Write(out,
                [&](std::size_t line) { return pod.SizeTextAt(lines.LocationAt(line), sizes); });

    EXPECT_EQ(out.str(), "One\t\t\t\t\t\t\t\t\t\t1\t:iPod_Control:Music:F00:A.mp3\n");
    EXPECT_EQ(pod.Reading.Condition, DatabaseReading::State::Damaged);
    EXPECT_EQ(pod.Reading.SongsRead, 1);
    EXPECT_EQ(pod.Reading.Problem, "there is not enough memory to read on");
}

} // namespace
