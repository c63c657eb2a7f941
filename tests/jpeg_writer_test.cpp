/*
 * Tests EncodeJpeg by decoding its output with libjpeg through test support and comparing sizes
 * and colours. It also checks the start and end markers, odd sizes down to one pixel, and that
 * pictures with no pixels or too few throw.
 */
#include "app/artwork/jpeg_writer.h"
#include "tests/support/jpeg_reading.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

namespace {

// The JPEG decoded back with libjpeg, as another program would read the file.
RgbPicture DecodeJpeg(const std::vector<std::byte>& file) {
    // The byte vector is viewed as characters in place for the decoder, and the result is repacked
    // as an RgbPicture of width, height and pixels.
    const testsupport::DecodedJpeg decoded = testsupport::DecodeJpeg(
        std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    return {decoded.width, decoded.height, decoded.pixels};
}

// Four flat quarters of red, green, blue and a grey, so that 4:2:0 sampling blurs only the
// seams.
RgbPicture Quarters(int size) {
    RgbPicture picture{size, size, {}};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The quarter index is 2 for the lower half plus 1 for the right half. In a 64-pixel
            // picture, (40, 40) gives 2 + 1 = 3, the grey.
            const int quarter = (y >= size / 2) * 2 + (x >= size / 2);
            static const std::uint8_t colours[4][3] = {
                {220, 30, 40}, {20, 200, 60}, {30, 40, 210}, {128, 128, 128}};
            picture.Pixels.insert(picture.Pixels.end(), colours[quarter], colours[quarter] + 3);
        }
    }
    return picture;
}

TEST(JpegWriterTest, WritesAJpegWhoseColoursComeBackWithinASmallTolerance) {
    const RgbPicture picture = Quarters(64);
    const std::vector<std::byte> file = EncodeJpeg(picture);
    // 0xFF 0xD8 and 0xFF 0xD9 are the JPEG start-of-image and end-of-image markers, so the file
    // must begin and end with them.
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file[0], std::byte{0xFF});
    EXPECT_EQ(file[1], std::byte{0xD8});
    EXPECT_EQ(file[file.size() - 2], std::byte{0xFF});
    EXPECT_EQ(file[file.size() - 1], std::byte{0xD9});
    const RgbPicture back = DecodeJpeg(file);
    ASSERT_EQ(back.Width, 64);
    ASSERT_EQ(back.Height, 64);
    // Away from the seams every pixel keeps its colour.
    for (const auto& [x, y] : {std::pair{8, 8}, std::pair{50, 10}, std::pair{10, 50},
                              std::pair{40, 40}, std::pair{20, 24}}) {
        for (int channel = 0; channel < 3; ++channel) {
            const std::size_t at = static_cast<std::size_t>((y * 64 + x) * 3 + channel);
            // Each sample point lies at least 8 pixels from a seam, where lossy coding should
            // leave flat colour within 6 per channel.
            EXPECT_NEAR(back.Pixels[at], picture.Pixels[at], 6) << x << "," << y;
        }
    }
}

TEST(JpegWriterTest, WritesOddSizesAndASinglePixel) {
    // None of these sizes is a multiple of the 8- or 16-pixel blocks JPEG codes in, so the partial
    // edge blocks must still decode at the exact width and height.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 17}, std::pair{321, 5}}) {
        RgbPicture picture{width, height,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3),
                                                     200)};
        const RgbPicture back = DecodeJpeg(EncodeJpeg(picture));
        EXPECT_EQ(back.Width, width);
        EXPECT_EQ(back.Height, height);
        EXPECT_NEAR(back.Pixels[0], 200, 3);
    }
}

TEST(JpegWriterTest, RefusesAPictureWithoutPixelsOrWithTooFew) {
    EXPECT_THROW(EncodeJpeg(RgbPicture{}), std::runtime_error);
    // A 2 x 2 picture needs 12 bytes, so 11 is one too few and must throw like an empty picture.
    EXPECT_THROW(EncodeJpeg(RgbPicture{2, 2, std::vector<std::uint8_t>(11)}), std::runtime_error);
}

} // namespace
