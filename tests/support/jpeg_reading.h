#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace testsupport {

// A JPEG file decoded to RGB with libjpeg, as another program reads it.
struct DecodedJpeg {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 3

    // The colour at column x, row y.
    const std::uint8_t* At(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)) * 3;
    }
};

// Fails the calling test (and returns an empty picture) for bytes that are no JPEG.
DecodedJpeg DecodeJpeg(std::string_view file);

} // namespace testsupport
