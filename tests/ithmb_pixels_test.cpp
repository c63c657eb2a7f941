/*
 * Tests the decoding of artwork slots into 8-bit RGB. It checks how a format id picks a 16-bit
 * pixel layout, how a stored picture's width, height, paddings and byte size place it inside its
 * slot, and how DecodeSlot reads the pixels inside the paddings. Picture builds each
 * StoredPicture. When no byte size is given, it chooses one that exactly fills a slot of the
 * picture plus both paddings on each axis at two bytes per pixel. Parameterised suites check one
 * pixel per format and one geometry per situation.
 */
#include "app/artwork/ithmb_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::byte>;

// The default byte size covers the padded slot: Picture(1029, 150, 180, 25, 10) gets (150 + 50) *
// (180 + 20) * 2 = 80000 bytes. A nonzero bytes argument overrides this, so a case can state a
// slot that disagrees with the paddings.
StoredPicture Picture(std::int32_t format, int width, int height, int left = 0, int top = 0,
                      std::uint32_t bytes = 0) {
    StoredPicture picture;
    picture.FormatId = format;
    picture.Width = width;
    picture.Height = height;
    picture.HorizontalPadding = left;
    picture.VerticalPadding = top;
    picture.ByteSize = bytes != 0 ? bytes
                                  : static_cast<std::uint32_t>((width + 2 * left) *
                                                               (height + 2 * top) * 2);
    picture.File = "F1_1.ithmb";
    return picture;
}

struct PixelCase {
    std::int32_t format;
    std::uint8_t first, second; // the pixel's two bytes in file order
    std::uint8_t red, green, blue;
};

class PixelLayoutTest : public testing::TestWithParam<PixelCase> {};

// The whole slot is the one pixel, so the two bytes pass through the format's layout alone and
// come back as a single RGB triple.
TEST_P(PixelLayoutTest, DecodesOnePixelByItsFormatsLayout) {
    const PixelCase& c = GetParam();
    const Bytes slot = {std::byte{c.first}, std::byte{c.second}};
    const auto picture = DecodeSlot(slot, Picture(c.format, 1, 1));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Pixels, (std::vector<std::uint8_t>{c.red, c.green, c.blue}));
}

// The expected values show each channel widened by repeating its top bits. For 1017, the
// little-endian value 0x8410 has red 16 -> 16<<3 | 16>>2 = 132, green 32 -> 32<<2 | 32>>4 = 130
// and blue 16 -> 132. Format 9999 falls back to little-endian 5-6-5, and 3007's 0x801F keeps blue
// 255 with the top bit ignored.
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelLayoutTest,
    testing::Values(
        // 5-6-5 little-endian: the common cover formats, and unknown ones.
        PixelCase{1028, 0x00, 0xF8, 255, 0, 0}, PixelCase{1029, 0xE0, 0x07, 0, 255, 0},
        PixelCase{1055, 0x1F, 0x00, 0, 0, 255}, PixelCase{1060, 0xFF, 0xFF, 255, 255, 255},
        PixelCase{1017, 0x10, 0x84, 132, 130, 132}, PixelCase{9999, 0x00, 0xF8, 255, 0, 0},
        // 5-6-5 big-endian.
        PixelCase{1013, 0xF8, 0x00, 255, 0, 0}, PixelCase{2002, 0x07, 0xE0, 0, 255, 0},
        PixelCase{2003, 0x00, 0x1F, 0, 0, 255},
        // 5-5-5 little-endian; the top bit is not colour.
        PixelCase{3001, 0x00, 0x7C, 255, 0, 0}, PixelCase{3004, 0xE0, 0x03, 0, 255, 0},
        PixelCase{3007, 0x1F, 0x80, 0, 0, 255}, PixelCase{3005, 0xFF, 0x7F, 255, 255, 255}));

// The five-bit range is bounded at both ends: 3000 and 3008 stay 5-6-5 little-endian, while 3001
// and 3007 are 5-5-5.
TEST(LayoutOfFormatTest, NamesTheBigEndianAndTheFiveBitFormats) {
    EXPECT_EQ(LayoutOfFormat(1013), PixelLayout::Rgb565Big);
    EXPECT_EQ(LayoutOfFormat(3000), PixelLayout::Rgb565Little);
    EXPECT_EQ(LayoutOfFormat(3001), PixelLayout::Rgb555Little);
    EXPECT_EQ(LayoutOfFormat(3007), PixelLayout::Rgb555Little);
    EXPECT_EQ(LayoutOfFormat(3008), PixelLayout::Rgb565Little);
    EXPECT_EQ(LayoutOfFormat(1089), PixelLayout::Rgb565Little);
}

// A geometry of nullopt means the picture cannot be placed in its slot at all.
struct GeometryCase {
    const char* what;
    StoredPicture picture;
    std::optional<SlotGeometry> geometry;
};

class SlotGeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(SlotGeometryTest, PlacesThePictureInItsSlot) {
    EXPECT_EQ(GeometryOf(GetParam().picture), GetParam().geometry) << GetParam().what;
}

// In the odd cases 20000 bytes make a 100 x 100 slot, so the right padding or the bottom padding
// takes 13 pixels where the stated padding is 12. A height of 0, or one needing more bytes than
// given, is replaced by the rows the bytes hold minus both vertical paddings, e.g. 320 * 320 * 2 /
// (320 * 2) - 20 = 300. With 400 bytes, width 10 gives 20 rows, fewer than the 60 the paddings
// take, so no geometry is returned.
INSTANTIATE_TEST_SUITE_P(
    Slots, SlotGeometryTest,
    testing::Values(
        GeometryCase{"no padding", Picture(1028, 100, 100), SlotGeometry{100, 100, 0, 0, 100, 100}},
        GeometryCase{"paddings on both sides", Picture(1029, 150, 180, 25, 10),
                     SlotGeometry{200, 200, 25, 10, 150, 180}},
        GeometryCase{"odd horizontal difference: the far side one pixel more",
                     Picture(1028, 75, 100, 12, 0, 100 * 100 * 2),
                     SlotGeometry{100, 100, 12, 0, 75, 100}},
        GeometryCase{"odd vertical difference: more rows than the paddings say",
                     Picture(1028, 100, 75, 0, 12, 100 * 100 * 2),
                     SlotGeometry{100, 100, 0, 12, 100, 75}},
        GeometryCase{"height 0: derived from the size", Picture(3001, 320, 0, 0, 0, 320 * 240 * 2),
                     SlotGeometry{320, 240, 0, 0, 320, 240}},
        GeometryCase{"height beyond the slot: derived from the size",
                     Picture(1013, 220, 240, 0, 0, 220 * 176 * 2),
                     SlotGeometry{220, 176, 0, 0, 220, 176}},
        GeometryCase{"derived height keeps the paddings",
                     Picture(1060, 300, 0, 10, 10, 320 * 320 * 2),
                     SlotGeometry{320, 320, 10, 10, 300, 300}},
        GeometryCase{"negative paddings count as none", Picture(1028, 10, 10, -4, -4, 200),
                     SlotGeometry{10, 10, 0, 0, 10, 10}},
        GeometryCase{"no width", Picture(1028, 0, 10, 0, 0, 200), std::nullopt},
        GeometryCase{"no bytes", Picture(1028, 10, 10, 0, 0, 1), std::nullopt},
        GeometryCase{"paddings that leave no row", Picture(1028, 10, 0, 0, 30, 400),
                     std::nullopt}));

TEST(DecodeSlotTest, TakesThePictureFromInsideThePaddings) {
    // A 2 x 1 picture in a 4 x 3 slot at column 1, row 1; the padding is white.
    Bytes slot(4 * 3 * 2, std::byte{0xFF});
    // The low byte is stored first, matching the little-endian 5-6-5 layout of format 1028, so
    // 0xF800 reads back as pure red and 0x001F as pure blue.
    const auto put = [&](int x, int y, std::uint16_t value) {
        slot[static_cast<std::size_t>((y * 4 + x) * 2)] = static_cast<std::byte>(value & 0xFF);
        slot[static_cast<std::size_t>((y * 4 + x) * 2 + 1)] = static_cast<std::byte>(value >> 8);
    };
    put(1, 1, 0xF800);
    put(2, 1, 0x001F);
    StoredPicture picture = Picture(1028, 2, 1, 1, 1);
    picture.ByteSize = 4 * 3 * 2;
    const auto decoded = DecodeSlot(slot, picture);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Width, 2);
    EXPECT_EQ(decoded->Height, 1);
    EXPECT_EQ(decoded->Pixels, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 255}));
}

// The slot is shorter than the stated 200-byte size: 99 pixels' bytes are refused, and exactly 100
// are enough.
TEST(DecodeSlotTest, RefusesASlotShorterThanThePicture) {
    const Bytes slot(99 * 2);
    EXPECT_FALSE(DecodeSlot(slot, Picture(1028, 10, 10)));
    EXPECT_TRUE(DecodeSlot(Bytes(100 * 2), Picture(1028, 10, 10)));
}

} // namespace
