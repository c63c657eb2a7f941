/*
 * Tests that ArtworkDBReader turns the bytes of an artwork database, built by
 * artworkdb::WriteArtwork, into ArtworkImage records, each with its stored sizes. The first tests
 * check every StoredPicture field, the offset of a second picture in the same thumbnail file, and
 * how stored file names become host names or are dropped. The parameterised suite writes the same
 * two-picture database, lets each case patch its bytes at offsets taken from the writer's Layout,
 * and checks how many pictures, and how many sizes of the first, are still read.
 */
#include "app/artwork/artwork_db_reader.h"
#include "tools/artworkdb_writer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<std::byte>;

// Writes value little-endian, low byte first: 0x11223344 at 4 puts 44 33 22 11 into bytes 4 to 7.
// bytes.at throws std::out_of_range rather than writing past the buffer.
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<std::byte>(value >> (8 * i));
}

// Only format, size and file name are set; every other field keeps its default value.
artworkdb::SizeSpec Size(std::int32_t format, int width, int height, std::string file) {
    artworkdb::SizeSpec size;
    size.formatId = format;
    size.width = width;
    size.height = height;
    size.fileName = std::move(file);
    return size;
}

// Two pictures: the first in two sizes (one with paddings and a UTF-8 name), the second in one.
std::vector<artworkdb::ImageSpec> TwoPictures() {
    // The 80 rows plus twice the padding of 10 give the 100 rows behind the 100 * 100 * 2 byte
    // size expected for this size; its name is stored as UTF-8, not UTF-16.
    artworkdb::SizeSpec padded = Size(1028, 100, 80, "F1028_1.ithmb");
    padded.verticalPadding = 10;
    padded.utf16Name = false;
    return {{101, 0x1122334455667788, {padded, Size(1029, 200, 200, "F1029_1.ithmb")}},
            {102, 42, {Size(1013, 20, 10, "F1013_1.ithmb")}}};
}

TEST(ArtworkDBReaderTest, ReadsEveryPictureWithItsStoredSizes) {
    const artworkdb::ArtworkFiles files = artworkdb::WriteArtwork(TwoPictures());
    // Only the database bytes are read, so no thumbnail file has to exist for pictures to be
    // listed.
    const std::vector<ArtworkImage> images = ArtworkDBReader(files.database).ReadImages();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].ImageId, 101u);
    EXPECT_EQ(images[0].SongId, 0x1122334455667788u);
    ASSERT_EQ(images[0].Sizes.size(), 2u);
    const StoredPicture& padded = images[0].Sizes[0];
    EXPECT_EQ(padded, (StoredPicture{1028, 0, 100 * 100 * 2, 10, 0, 80, 100, "F1028_1.ithmb"}));
    EXPECT_EQ(images[0].Sizes[1],
              (StoredPicture{1029, 0, 200 * 200 * 2, 0, 0, 200, 200, "F1029_1.ithmb"}));
    EXPECT_EQ(images[1].SongId, 42u);
    ASSERT_EQ(images[1].Sizes.size(), 1u);
    EXPECT_EQ(images[1].Sizes[0].FormatId, 1013);
}

TEST(ArtworkDBReaderTest, SecondPicturesOfAFileLieAfterTheFirst) {
    std::vector<artworkdb::ImageSpec> images = TwoPictures();
    // The same format and file name as the first picture's padded size put both into
    // F1028_1.ithmb, so the second starts where the first's 100 * 100 * 2 = 20000 bytes end.
    images[1].sizes[0] = Size(1028, 100, 100, "F1028_1.ithmb");
    const artworkdb::ArtworkFiles files = artworkdb::WriteArtwork(images);
    const auto read = ArtworkDBReader(files.database).ReadImages();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].Sizes[0].Offset, 100u * 100 * 2);
}

TEST(ArtworkDBReaderTest, NamesInFoldersAndNamesLeavingTheArtworkFolder) {
    struct Case {
        std::string stored; // after the writer's leading ":"
        std::string read;   // empty: the stored size is left out
    };
    // ':' separates folders inside the artwork folder and becomes '\\'. A '..' part, a '/' or '\\'
    // inside a name, or an empty name drops the size, and a picture left with no size is dropped
    // as well, so the list comes back empty.
    for (const Case& c : {Case{"F1_1.ithmb", "F1_1.ithmb"}, Case{"Sub:F1_1.ithmb", "Sub\\F1_1.ithmb"},
                          Case{"..:iTunes:iTunesDB", ""}, Case{"a/b.ithmb", ""},
                          Case{"a\\b.ithmb", ""}, Case{"", ""}}) {
        const artworkdb::ArtworkFiles files =
            artworkdb::WriteArtwork({{100, 1, {Size(1028, 10, 10, c.stored)}}});
        const auto images = ArtworkDBReader(files.database).ReadImages();
        if (c.read.empty()) {
            EXPECT_TRUE(images.empty()) << c.stored;
        } else {
            ASSERT_EQ(images.size(), 1u) << c.stored;
            EXPECT_EQ(images[0].Sizes[0].File, c.read);
        }
    }
}

// A hostile change to the written database and what is still read of it.
struct HostileCase {
    const char* what;
    // Edits the written bytes in place; the Layout gives where each picture and each stored-size
    // record begins, so cases need no offsets of their own.
    std::function<void(Bytes&, const artworkdb::Layout&)> patch;
    std::size_t images;       // pictures read
    std::size_t firstSizes;   // stored sizes of the first
};

class HostileArtworkTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileArtworkTest, ReadsWhatIsWholeAndNothingOutsideTheFile) {
    artworkdb::ArtworkFiles files = artworkdb::WriteArtwork(TwoPictures());
    GetParam().patch(files.database, files.layout);
    const auto images = ArtworkDBReader(files.database).ReadImages();
    ASSERT_EQ(images.size(), GetParam().images) << GetParam().what;
    if (!images.empty()) {
        EXPECT_EQ(images[0].Sizes.size(), GetParam().firstSizes) << GetParam().what;
    }
}

// Damage to the header yields nothing, and a picture of length 0 yields nothing rather than a walk
// that never moves. A huge image or child count changes nothing, so only records actually present
// are read. Damage to the second picture loses only it, and damage to one stored size loses only
// that size.
INSTANTIATE_TEST_SUITE_P(
    Patches, HostileArtworkTest,
    testing::Values(
        HostileCase{"untouched", [](Bytes&, const auto&) {}, 2, 2},
        HostileCase{"not an artwork database", [](Bytes& b, const auto&) { b[0] = std::byte{'x'}; },
                    0, 0},
        HostileCase{"a header length past the end",
                    [](Bytes& b, const auto&) { PutU32(b, 4, 0x7FFFFFF0); }, 0, 0},
        HostileCase{"an image count of four billion",
                    [](Bytes& b, const auto&) { PutU32(b, 0x84 + 0x60 + 8, 0xFFFFFFFF); }, 2, 2},
        HostileCase{"a picture longer than the file",
                    [](Bytes& b, const auto& l) { PutU32(b, l.imageOffsets[1] + 8, 0x7FFFFFFF); },
                    1, 2},
        HostileCase{"a picture of length 0 holds the walk nowhere",
                    [](Bytes& b, const auto& l) { PutU32(b, l.imageOffsets[0] + 8, 0); }, 0, 0},
        HostileCase{"a child count of four billion",
                    [](Bytes& b, const auto& l) { PutU32(b, l.imageOffsets[0] + 12, 0xFFFFFFFF); },
                    2, 2},
        HostileCase{"a stored size record longer than its container",
                    [](Bytes& b, const auto& l) {
                        // A record length of 0x10000 runs past the picture holding it, so only
                        // this size is dropped and the first picture keeps one.
                        PutU32(b, l.storedSizeOffsets[0][0] + 8, 0x10000);
                    },
                    2, 1},
        HostileCase{"a stored size header too short for its numbers",
                    [](Bytes& b, const auto& l) { PutU32(b, l.storedSizeOffsets[0][1] + 4, 20); },
                    2, 1},
        HostileCase{"a file name longer than its object",
                    [](Bytes& b, const auto& l) {
                        // The patched field makes the file name claim more bytes than its object
                        // holds; the size is still read, so the first picture keeps both sizes.
                        PutU32(b, l.storedSizeOffsets[0][0] + 0x4C + 24, 0xFFFFFF);
                    },
                    2, 2},
        HostileCase{"the only size of a picture unreadable: the picture is left out",
                    [](Bytes& b, const auto& l) { b.at(l.storedSizeOffsets[1][0]) = std::byte{0}; },
                    1, 2},
        HostileCase{"cut inside the second picture",
                    [](Bytes& b, const auto& l) { b.resize(l.imageOffsets[1] + 40); }, 1, 2},
        HostileCase{"cut inside the first stored size",
                    [](Bytes& b, const auto& l) { b.resize(l.storedSizeOffsets[0][0] + 30); }, 0,
                    0}));

} // namespace
