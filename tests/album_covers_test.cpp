/*
 * Tests covers drawn from an iPod: a song's embedded picture against its artwork thumbnail, an
 * album's cover taken from its first song that has one, and folder covers written beside copied
 * songs, kept or overwritten, with a reason when writing fails. The fixture writes a small iPod
 * folder of MP3 songs, an iTunes database and artwork thumbnails, then loads it into a TiPod that
 * each test hands to AlbumCovers.
 */
#include "app/artwork/jpeg_writer.h"
#include "app/database/iPodcomponent.h"
#include "app/output/album_covers.h"
#include "app/output/folder_covers.h"
#include "tests/support/ipod_folder.h"
#include "tools/artworkdb_writer.h"
#include "tools/audio_writer.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;
using testsupport::IPodFolder;

// One song to put on the test iPod; persistentId is what ties it to its thumbnail in the artwork
// database.
struct SongSpec {
    std::u16string title;
    std::u16string album;
    std::u16string artist;
    std::uint64_t persistentId;
    bool embedded = false;           // its file carries a picture of its own
    std::uint8_t thumbnailGreen = 0; // 0: no thumbnail
};

// A tiny JPEG-shaped byte string of start marker, the given byte and end marker; the byte is the
// song's index, so each song's own picture differs.
Bytes OwnPicture(std::uint8_t marker) {
    return {std::byte{0xFF}, std::byte{0xD8}, std::byte{marker}, std::byte{0xFF}, std::byte{0xD9}};
}

// The index becomes one digit, so this matches the file Make writes only below ten songs; for
// example 2 gives :iPod_Control:Music:F00:S2.mp3.
std::u16string LocationOf(std::size_t i) {
    return u":iPod_Control:Music:F00:S" + std::u16string(1, static_cast<char16_t>(u'0' + i)) +
           u".mp3";
}

// An iPod of the songs, each with an MP3 file; thumbnails of 10 x 10 in one flat colour.
class AlbumCoversTest : public testing::Test {
protected:
    void Make(const std::vector<SongSpec>& songs) {
        itunesdb::DatabaseSpec database;
        std::vector<artworkdb::ImageSpec> images;
        for (std::size_t i = 0; i < songs.size(); ++i) {
            itunesdb::SongFields fields;
            fields.trackId = static_cast<std::int32_t>(i + 1);
            fields.title = songs[i].title;
            fields.album = songs[i].album;
            fields.artist = songs[i].artist;
            fields.location = LocationOf(i);
            fields.numbers.persistentId = songs[i].persistentId;
            database.tracks.push_back(itunesdb::Song(fields));
            const fs::path file = ipod.WriteFile(
                "iPod_Control/Music/F00/S" + std::to_string(i) + ".mp3",
                audiowriter::WriteMp3({{440, 0.1}}));
            // The embedded picture carries the song's index, so song 2's own picture is FF D8 02
            // FF D9.
            if (songs[i].embedded)
                EmbedCover(file.string(), OwnPicture(static_cast<std::uint8_t>(i)));
            if (songs[i].thumbnailGreen != 0) {
                artworkdb::SizeSpec size;
                size.width = size.height = 10;
                const std::uint8_t green = songs[i].thumbnailGreen;
                size.pixels = [green](int, int) { return artworkdb::Rgb{0, green, 0}; };
                // Image ids start at 100 and reach the song through its persistent id, not its
                // track id.
                images.push_back({static_cast<std::uint32_t>(100 + i), songs[i].persistentId, {size}});
            }
        }
        ipod.WriteDatabase(itunesdb::WriteITunesDB(database));
        artworkdb::SaveArtwork(artworkdb::WriteArtwork(images),
                               (ipod.Path() / "iPod_Control" / "Artwork").string());
        // Loading comes last, once the database and artwork are on disk.
        pod.DriveRoot = ipod.DriveRoot();
        pod.LoadDatabase();
    }

    IPodFolder ipod;
    TiPod pod;
};

// The thumbnail a cover was made of, by its flat green.
std::uint8_t GreenOf(const CoverPicture& cover) {
    // The decoded JPEG is not needed: the same pixels encode to the same bytes.
    for (int green = 1; green < 256; ++green) {
        // The same 10 x 10 flat colour as a thumbnail, three bytes per pixel.
        const RgbPicture flat{10, 10, [&] {
                                  std::vector<std::uint8_t> pixels;
                                  for (int i = 0; i < 100; ++i)
                                      pixels.insert(pixels.end(),
                                                    {0, static_cast<std::uint8_t>(green), 0});
                                  return pixels;
                              }()};
        // A cover is taken as the thumbnail of this green when its bytes equal this picture's
        // encoding; no match from 1 to 255 gives 0.
        if (EncodeJpeg(flat) == cover.Bytes)
            return static_cast<std::uint8_t>(green);
    }
    return 0;
}

TEST_F(AlbumCoversTest, ASongsOwnPictureWinsOverItsThumbnail) {
    // Six bits of green keep 0x41 as it is.
    Make({{u"Own", u"A", u"X", 1, true, 0x41}, {u"Thumb", u"B", u"X", 2, false, 0x41}});
    AlbumCovers covers(pod);
    // Song 0 also has a thumbnail, yet its cover is its own picture's bytes unchanged.
    EXPECT_EQ(covers.CoverOfSong(0), (CoverPicture{OwnPicture(0), ".jpg"}));
    const auto thumbnail = covers.CoverOfSong(1);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->Extension, ".jpg");
    EXPECT_EQ(GreenOf(*thumbnail), 0x41);
}

TEST_F(AlbumCoversTest, AnAlbumsCoverIsThatOfItsFirstSongThatHasOne) {
    Make({{u"One", u"Album", u"Band", 1},
          {u"Two", u"album", u"BAND", 2, false, 0x20},
          {u"Three", u"Album", u"Band", 3, false, 0x60},
          {u"Other", u"Album", u"Someone Else", 4},
          {u"Single", u"", u"Band", 5, false, 0x80}});
    AlbumCovers covers(pod);
    EXPECT_EQ(covers.AlbumKey(0), covers.AlbumKey(1)); // letter case aside
    EXPECT_NE(covers.AlbumKey(0), covers.AlbumKey(3));
    // Songs 0 to 2 share one key, so only song 0 and song 3, another artist, open albums; song 4,
    // without an album name, opens none.
    EXPECT_EQ(covers.FirstSongsOfAlbums(), (std::vector<std::size_t>{0, 3}));
    for (const std::size_t song : {0u, 1u, 2u}) {
        const CoverPicture* cover = covers.CoverOfAlbum(song);
        ASSERT_NE(cover, nullptr);
        // Song 0 has no thumbnail, so the album takes song 1's green 0x20, not song 2's 0x60.
        EXPECT_EQ(GreenOf(*cover), 0x20);
    }
    // No song of song 3's album has a cover.
    EXPECT_EQ(covers.CoverOfAlbum(3), nullptr);
    EXPECT_EQ(covers.CoverOfAlbum(4), nullptr); // no album name, no album cover

    // Handed over, the same cover: first the one kept, then one worked out again.
    for (int take = 0; take < 2; ++take) {
        const std::optional<CoverPicture> taken = covers.TakeCoverOfAlbum(2);
        ASSERT_TRUE(taken);
        EXPECT_EQ(GreenOf(*taken), 0x20);
    }
    EXPECT_FALSE(covers.TakeCoverOfAlbum(3));
    EXPECT_FALSE(covers.TakeCoverOfAlbum(4));
}

TEST_F(AlbumCoversTest, EachFolderGetsTheCoverOfItsFirstAlbumThatHasOne) {
    Make({{u"A1", u"A", u"X", 1, false, 0x20},
          {u"B1", u"B", u"X", 2},
          {u"C1", u"C", u"X", 3, true}});
    const fs::path destination = ipod.Path() / "Dest";
    fs::create_directories(destination / "One");
    fs::create_directories(destination / "Two");
    const std::string one = ipod.DriveRoot() + "\\Dest\\One\\";
    const std::string two = ipod.DriveRoot() + "\\Dest\\Two\\";
    AlbumCovers covers(pod);
    // Folder One: a song without any cover first, then album A. Folder Two: album C, then A.
    const auto saved = SaveFolderCovers(
        covers, {{1, one + "B1.mp3"}, {0, one + "A1.mp3"}, {2, two + "C1.mp3"}, {0, two + "A1.mp3"}},
        false);
    // Only folders that get a cover are listed, in order of first appearance; One takes album A's
    // thumbnail because B has none, and Two takes C's embedded picture.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].Path, one + "cover.jpg");
    EXPECT_EQ(saved[0].Problem, "");
    EXPECT_EQ(saved[1].Path, two + "cover.jpg");
    const std::string oneCover = testsupport::ReadFile(destination / "One" / "cover.jpg");
    EXPECT_EQ(oneCover, std::string(reinterpret_cast<const char*>(covers.CoverOfAlbum(0)->Bytes.data()),
                                    covers.CoverOfAlbum(0)->Bytes.size()));
    // Song 2's own picture carries byte 2.
    EXPECT_EQ(testsupport::ReadFile(destination / "Two" / "cover.jpg"),
              std::string("\xFF\xD8\x02\xFF\xD9", 5));
}

TEST_F(AlbumCoversTest, AnExistingCoverIsKeptUnlessOverwriting) {
    Make({{u"A1", u"A", u"X", 1, true}});
    const fs::path folder = ipod.Path() / "Dest";
    const std::string target = ipod.DriveRoot() + "\\Dest\\A1.mp3";
    ipod.WriteFile("Dest/cover.jpg", Bytes{std::byte{'o'}, std::byte{'l'}, std::byte{'d'}});
    AlbumCovers covers(pod);
    // Without overwriting, an existing cover.jpg stays as it is and nothing is reported.
    EXPECT_TRUE(SaveFolderCovers(covers, {{0, target}}, false).empty());
    EXPECT_EQ(testsupport::ReadFile(folder / "cover.jpg"), "old");
    const auto replaced = SaveFolderCovers(covers, {{0, target}}, true);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].Problem, "");
    // Overwriting puts song 0's own picture, byte 0, in its place.
    EXPECT_EQ(testsupport::ReadFile(folder / "cover.jpg"), std::string("\xFF\xD8\x00\xFF\xD9", 5));
}

TEST_F(AlbumCoversTest, ACoverThatCannotBeWrittenSaysWhy) {
    Make({{u"A1", u"A", u"X", 1, true}});
    const fs::path cover = ipod.WriteFile("Dest/cover.jpg", Bytes{std::byte{'o'}});
    // Read-only for everyone, so opening it for writing fails for a process without root rights.
    fs::permissions(cover, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    AlbumCovers covers(pod);
    const auto saved = SaveFolderCovers(covers, {{0, ipod.DriveRoot() + "\\Dest\\A1.mp3"}}, true);
    ASSERT_EQ(saved.size(), 1u);
    // The failed write gives a reason and leaves the old content in place.
    EXPECT_NE(saved[0].Problem, "");
    EXPECT_EQ(testsupport::ReadFile(cover), "o");
}

} // namespace
