#pragma once

#include <cstdint>
#include <vector>

// A picture as 8-bit red, green and blue bytes, row after row from the top.
struct RgbPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels; // Width * Height * 3

    bool operator==(const RgbPicture&) const = default;
};
