#include "app/database/iPodcomponent.h"
#include "app/database/size_text.h"
#include "app/database/song_file_sizes.h"

#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/ipod_folder.h"
#include "tools/itunesdb_writer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

itunesdb::SongFields SongAt(std::int32_t id, const std::u16string& location) {
    itunesdb::SongFields song;
    song.trackId = id;
    song.title = u"Song " + platform::text::AnsiToWide(std::to_string(id));
    song.location = location;
    return song;
}

// Songs whose files the folder lookups find under their own spelling, and songs they cannot
// answer for: a folder or name in another letter case (two files on this file system that a
// FAT iPod could not hold side by side), a deeper folder, a file outside the Music folders, a
// folder in place of a file, a missing file.
const std::vector<std::u16string> Locations = {
    u":iPod_Control:Music:F00:AAAA.mp3", u":iPod_Control:Music:F01:BBBB.mp3",
    u":iPod_Control:Music:f01:bbbb.mp3", u":iPod_Control:Music:F01:bbbb.MP3",
    u":iPod_Control:Music:F02:Sub:CCCC.mp3", u":Other:DDDD.mp3",
    u":iPod_Control:Music:F03", u":iPod_Control:Music:F00:GONE.mp3"};

class SongFileSizesTest : public testing::Test {
protected:
    void SetUp() override {
        ipod_.AddSongFile(":iPod_Control:Music:F00:AAAA.mp3", MiB + MiB / 2); // 1.5MB, 1,5MB
        ipod_.AddSongFile(":iPod_Control:Music:F01:BBBB.mp3", 2 * MiB);
        ipod_.AddSongFile(":iPod_Control:Music:F01:bbbb.mp3", 3 * MiB);
        ipod_.AddSongFile(":iPod_Control:Music:F02:Sub:CCCC.mp3", 4 * MiB);
        ipod_.AddSongFile(":Other:DDDD.mp3", 5 * MiB);
        fs::create_directories(ipod_.Path() / "iPod_Control" / "Music" / "F03");
    }

    static itunesdb::DatabaseSpec Database() {
        itunesdb::DatabaseSpec database;
        for (std::size_t i = 0; i < Locations.size(); ++i)
            database.tracks.push_back(
                itunesdb::Song(SongAt(static_cast<std::int32_t>(100 + i), Locations[i])));
        return database;
    }

    testsupport::IPodFolder ipod_{itunesdb::WriteITunesDB(Database())};
};

TEST_F(SongFileSizesTest, FindsTheFilesOfTheMusicFoldersUnderTheirOwnSpellingOnly) {
    SongFileSizes sizes(ipod_.DriveRoot());

    EXPECT_EQ(sizes.Find(":iPod_Control:Music:F00:AAAA.mp3"), MiB + MiB / 2);
    EXPECT_EQ(sizes.Find(":iPod_Control:Music:F01:BBBB.mp3"), 2 * MiB);
    EXPECT_EQ(sizes.Find(":iPod_Control:Music:F01:bbbb.mp3"), 3 * MiB);
    for (const char* other :
         {":iPod_Control:Music:f01:bbbb.mp3", ":iPod_Control:Music:F01:bbbb.MP3",
          ":ipod_control:Music:F00:AAAA.mp3", ":iPod_Control:Music:F02:Sub:CCCC.mp3",
          ":Other:DDDD.mp3", ":iPod_Control:Music:F00:GONE.mp3", "iPod_Control:Music:F00:AAAA.mp3"})
        EXPECT_EQ(sizes.Find(other), std::nullopt) << other;
}

TEST_F(SongFileSizesTest, ADriveWithoutMusicFoldersAnswersNothing) {
    for (const char* root : {"", "q:"}) {
        SongFileSizes sizes(root);
        EXPECT_EQ(sizes.Find(":iPod_Control:Music:F00:AAAA.mp3"), std::nullopt);
    }
}

// The catalogue shows for every song what a lookup of its own path finds, written as this
// thread writes numbers, though the lookups format them on a thread of their own.
TEST_F(SongFileSizesTest, TheCatalogueShowsEachSongTheSizeOfItsOwnPath) {
    for (const char* locale : {"de_DE", "en_US"}) {
        SCOPED_TRACE(locale);
        platform::text::SetUserLocale(locale);
        TiPod pod;
        pod.DriveRoot = ipod_.DriveRoot();
        pod.LoadDatabase();

        ASSERT_EQ(pod.Songs.size(), Locations.size());
        for (const TSong& song : pod.Songs) {
            SCOPED_TRACE(platform::text::WideToAnsi(song.Location));
            const std::optional<std::uint64_t> size = platform::files::FindSize(pod.SongPath(song));
            EXPECT_EQ(song.SizeText,
                      size ? platform::text::AnsiToWide(SizeTextOf(*size)) : std::u16string());
        }
        EXPECT_NE(pod.Songs[2].SizeText, pod.Songs[1].SizeText); // f01:bbbb is F01's bbbb
        EXPECT_EQ(pod.Songs[7].SizeText, u"");
    }
}

// A catalogue large enough that its two halves get their sizes on two threads: every song has
// its own, the one in the middle and the last included, and a missing file none.
TEST(SongFileSizesLargeTest, EverySongOfALargeCatalogueGetsItsOwnSize) {
    constexpr int kSongs = 4001;
    itunesdb::DatabaseSpec database;
    std::vector<std::uint64_t> sizes;
    testsupport::IPodFolder ipod;
    for (int i = 0; i < kSongs; ++i) {
        const std::string location =
            ":iPod_Control:Music:F0" + std::to_string(i % 3) + ":S" + std::to_string(i) + ".mp3";
        sizes.push_back(MiB + std::uint64_t(i) * 1000);
        if (i != kSongs / 2)
            ipod.AddSongFile(location, sizes.back());
        database.tracks.push_back(
            itunesdb::Song(SongAt(100 + i, platform::text::AnsiToWide(location))));
    }
    ipod.WriteDatabase(itunesdb::WriteITunesDB(database));
    TiPod pod;
    pod.DriveRoot = ipod.DriveRoot();
    pod.LoadDatabase();

    ASSERT_EQ(pod.Songs.size(), std::size_t{kSongs});
    for (std::size_t i = 0; i < pod.Songs.size(); ++i) {
        const std::u16string expected =
            i == kSongs / 2 ? u"" : platform::text::AnsiToWide(SizeTextOf(sizes[i]));
        ASSERT_EQ(pod.Songs[i].SizeText, expected) << "song " << i;
    }
}

} // namespace
