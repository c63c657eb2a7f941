/*
 * Tests how TiPod::LoadDatabase attaches artwork to songs, and how ArtworkFiles checks and decodes
 * thumbnail files, on a temporary iPod folder whose iTunesDB holds three songs with persistent ids
 * 0xAAAA000000000001, 0xBBBB000000000002 and 0. Each test writes its own artwork database and
 * thumbnail files with WriteArtwork and SaveArtwork, then loads the iPod afresh, so everything is
 * read back from disk. Pictures are matched to songs by persistent id, and sizes whose thumbnail
 * file is missing or too short are dropped. Decoded pixels are compared with the gradient each
 * size was written with.
 */
#include "app/artwork/artwork_files.h"
#include "app/database/iPodcomponent.h"
#include "tests/support/ipod_folder.h"
#include "tools/artworkdb_writer.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using testsupport::IPodFolder;

// A colour that tells each pixel apart in 5-6-5: x in red, y in blue, the picture in green.
artworkdb::PixelSource Gradient(std::uint8_t green) {
    // Red steps by 8 a column and blue by 8 a row, so neighbouring pixels stay apart after 5-bit
    // rounding, wrapping every 32: x = 17 gives red 136, and y = 29 gives blue 232.
    return [green](int x, int y) {
        return artworkdb::Rgb{static_cast<std::uint8_t>(x * 8 % 256), green,
                              static_cast<std::uint8_t>(y * 8 % 256)};
    };
}

// Sizes of one format share the name F<format>_1.ithmb, so every 1028 size goes into
// F1028_1.ithmb.
artworkdb::SizeSpec Size(std::int32_t format, int width, int height, std::uint8_t green) {
    artworkdb::SizeSpec size;
    size.formatId = format;
    size.fileName = "F" + std::to_string(format) + "_1.ithmb";
    size.width = width;
    size.height = height;
    size.pixels = Gradient(green);
    return size;
}

// Track ids count from 1 and titles run Song A, Song B and so on, in the order of persistentIds.
std::vector<std::byte> Database(const std::vector<std::uint64_t>& persistentIds) {
    itunesdb::DatabaseSpec database;
    for (std::size_t i = 0; i < persistentIds.size(); ++i) {
        itunesdb::SongFields fields;
        fields.trackId = static_cast<std::int32_t>(i + 1);
        fields.title = u"Song " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        fields.numbers.persistentId = persistentIds[i];
        database.tracks.push_back(itunesdb::Song(fields));
    }
    return itunesdb::WriteITunesDB(database);
}

class ArtworkFilesTest : public testing::Test {
protected:
    // Writes ArtworkDB and the thumbnail files into iPod_Control/Artwork of the temporary iPod,
    // where LoadDatabase looks for them.
    void Save(const std::vector<artworkdb::ImageSpec>& images) {
        artworkdb::SaveArtwork(artworkdb::WriteArtwork(images),
                               (ipod.Path() / "iPod_Control" / "Artwork").string());
    }
    // Builds a fresh TiPod each time, so changes made on disk after Save are seen.
    TiPod Load() {
        TiPod pod;
        pod.DriveRoot = ipod.DriveRoot();
        pod.LoadDatabase();
        return pod;
    }
    fs::path Thumbnails(const std::string& name) const {
        return ipod.Path() / "iPod_Control" / "Artwork" / name;
    }

    IPodFolder ipod{Database({0xAAAA000000000001, 0xBBBB000000000002, 0})};
};

TEST_F(ArtworkFilesTest, EachSongGetsTheSizesOfItsPictureByPersistentId) {
    // The pictures in another order than the songs, and one of a song that is not there.
    Save({{200, 0xBBBB000000000002, {Size(1028, 100, 100, 10), Size(1029, 200, 200, 20)}},
          {201, 0xCCCC, {Size(1028, 100, 100, 30)}},
          {202, 0xAAAA000000000001, {Size(1055, 128, 128, 40)}}});
    // Facts follow the songs' order, not the pictures'. Picture 201's id 0xCCCC matches no song
    // and is ignored, and the third song, with id 0, gets nothing.
    const TiPod pod = Load();
    ASSERT_EQ(pod.Songs.size(), 3u);
    EXPECT_EQ(pod.Facts[0].PersistentId, 0xAAAA000000000001u);
    ASSERT_EQ(pod.Facts[0].Artwork.size(), 1u);
    EXPECT_EQ(pod.Facts[0].Artwork[0].FormatId, 1055);
    ASSERT_EQ(pod.Facts[1].Artwork.size(), 2u);
    // LargestStoredSize prefers the 200x200 format 1029 to the 100x100 format 1028.
    EXPECT_EQ(LargestStoredSize(pod.Facts[1].Artwork)->FormatId, 1029);
    EXPECT_TRUE(pod.Facts[2].Artwork.empty());
}

TEST_F(ArtworkFilesTest, APictureWhoseFileIsMissingOrTooShortIsLeftOut) {
    Save({{200, 0xAAAA000000000001, {Size(1028, 100, 100, 10), Size(1029, 200, 200, 20)}},
          {201, 0xBBBB000000000002, {Size(1055, 128, 128, 30)}}});
    // Removing F1029_1.ithmb drops one of picture 200's sizes. Cutting F1055_1.ithmb one byte
    // short of 128 * 128 * 2 = 32768 drops picture 201's only size, so the second song gets none.
    fs::remove(Thumbnails("F1029_1.ithmb"));
    fs::resize_file(Thumbnails("F1055_1.ithmb"), 128 * 128 * 2 - 1);
    const TiPod pod = Load();
    ASSERT_EQ(pod.Facts[0].Artwork.size(), 1u);
    EXPECT_EQ(pod.Facts[0].Artwork[0].FormatId, 1028);
    EXPECT_TRUE(pod.Facts[1].Artwork.empty());
}

TEST_F(ArtworkFilesTest, NoArtworkDatabaseOrAnUnreadableOneLeavesTheSongsAsTheyAre) {
    const TiPod without = Load();
    ASSERT_EQ(without.Songs.size(), 3u);
    EXPECT_TRUE(without.Facts[0].Artwork.empty());
    // A folder named ArtworkDB cannot be read as the database, yet loading must still give the
    // same songs with no artwork.
    fs::create_directories(Thumbnails("ArtworkDB")); // a folder where the file should be
    const TiPod unreadable = Load();
    EXPECT_EQ(unreadable.Songs, without.Songs);
    EXPECT_TRUE(unreadable.Facts[0].Artwork.empty());
}

TEST_F(ArtworkFilesTest, DecodesTheKnownPixelsOfEachLayoutAndPadding) {
    artworkdb::SizeSpec padded = Size(1029, 200, 150, 50);
    padded.verticalPadding = 25;
    artworkdb::SizeSpec big = Size(2002, 40, 30, 60);
    artworkdb::SizeSpec touch = Size(3005, 64, 64, 70);
    Save({{200, 0xAAAA000000000001, {padded}},
          {201, 0xBBBB000000000002, {big, touch}}});
    const TiPod pod = Load();
    ArtworkFiles files(pod.DriveRoot);
    for (const StoredPicture& stored : {pod.Facts[0].Artwork.at(0), pod.Facts[1].Artwork.at(0),
                                        pod.Facts[1].Artwork.at(1)}) {
        const auto picture = files.Decode(stored);
        ASSERT_TRUE(picture) << stored.FormatId;
        ASSERT_EQ(picture->Width, stored.Width);
        ASSERT_EQ(picture->Height, stored.Height);
        // The green each size was written with, picked by its format.
        const std::uint8_t green = stored.FormatId == 1029 ? 50 : stored.FormatId == 2002 ? 60 : 70;
        // All three points also fall inside the smallest size, 40x30; (31, 29) gives red 248 and
        // blue 232, near the top of the range.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{17, 3}, std::pair{31, 29}}) {
            // Decoded pixels are three bytes each, row after row: (17, 3) in a 200-wide picture
            // starts at (3 * 200 + 17) * 3 = 1851.
            const std::size_t at = static_cast<std::size_t>((y * picture->Width + x) * 3);
            // Five bits keep a colour to within 8 of itself, six to within 4.
            EXPECT_NEAR(picture->Pixels[at], x * 8 % 256, 8) << stored.FormatId;
            EXPECT_NEAR(picture->Pixels[at + 1], green, 8) << stored.FormatId;
            EXPECT_NEAR(picture->Pixels[at + 2], y * 8 % 256, 8) << stored.FormatId;
        }
    }
}

TEST_F(ArtworkFilesTest, AnOffsetPastTheFilesEndIsNeverRead) {
    Save({{200, 0xAAAA000000000001, {Size(1028, 100, 100, 10)}}});
    TiPod pod = Load();
    ASSERT_EQ(pod.Facts[0].Artwork.size(), 1u);
    StoredPicture beyond = pod.Facts[0].Artwork[0];
    // 0xFFFFFFF0 lies far past the 20000-byte file, so Holds and Decode must both refuse it, while
    // the untouched record still decodes with the same ArtworkFiles.
    beyond.Offset = 0xFFFFFFF0;
    ArtworkFiles files(pod.DriveRoot);
    EXPECT_FALSE(files.Holds(beyond));
    EXPECT_FALSE(files.Decode(beyond));
    EXPECT_TRUE(files.Decode(pod.Facts[0].Artwork[0]));
}

} // namespace
