#include "app/artwork/ithmb_pixels.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kBytesPerPixel = 2;

// The 8-bit value of a 5- or 6-bit one, filling the low bits from the high ones so that full
// intensity stays 255.
constexpr std::uint8_t Expand5(unsigned value) {
    return static_cast<std::uint8_t>(value << 3 | value >> 2);
}
constexpr std::uint8_t Expand6(unsigned value) {
    return static_cast<std::uint8_t>(value << 2 | value >> 4);
}

// Every 16-bit value's colour, worked out once per layout.
struct ColourTable {
    std::array<std::array<std::uint8_t, 3>, 65536> colours{};

    explicit ColourTable(PixelLayout layout) {
        for (unsigned value = 0; value < 65536; ++value) {
            auto& colour = colours[value];
            if (layout == PixelLayout::Rgb555Little) {
                colour = {Expand5(value >> 10 & 0x1F), Expand5(value >> 5 & 0x1F),
                          Expand5(value & 0x1F)};
            } else {
                colour = {Expand5(value >> 11), Expand6(value >> 5 & 0x3F), Expand5(value & 0x1F)};
            }
        }
    }
};

const ColourTable& TableOf(PixelLayout layout) {
    static const ColourTable rgb565(PixelLayout::Rgb565Little);
    static const ColourTable rgb555(PixelLayout::Rgb555Little);
    return layout == PixelLayout::Rgb555Little ? rgb555 : rgb565;
}

} // namespace

PixelLayout LayoutOfFormat(std::int32_t formatId) {
    if (formatId == 1013 || formatId == 2002 || formatId == 2003)
        return PixelLayout::Rgb565Big;
    if (formatId >= 3001 && formatId <= 3007)
        return PixelLayout::Rgb555Little;
    return PixelLayout::Rgb565Little;
}

std::optional<SlotGeometry> GeometryOf(const StoredPicture& picture) {
    const std::int64_t width = picture.Width;
    const std::int64_t left = std::max(picture.HorizontalPadding, 0);
    const std::int64_t top = std::max(picture.VerticalPadding, 0);
    const std::int64_t bytes = picture.ByteSize;
    if (width <= 0)
        return std::nullopt;
    // The writer centres the picture, so the padding on the far side may be one pixel more.
    std::int64_t stride = width + 2 * left;
    const std::int64_t wider = stride + 1;
    if (left > 0 && bytes % (stride * kBytesPerPixel) != 0 &&
        bytes % (wider * kBytesPerPixel) == 0)
        stride = wider;
    const std::int64_t rows = bytes / (stride * kBytesPerPixel);
    std::int64_t height = picture.Height;
    if (height <= 0 || top + height > rows) {
        height = rows - 2 * top;
        if (height <= 0)
            height = rows - top;
    }
    if (height <= 0 || rows > 0x7FFF)
        return std::nullopt;
    return SlotGeometry{static_cast<int>(stride), static_cast<int>(rows), static_cast<int>(left),
                        static_cast<int>(top),    static_cast<int>(width), static_cast<int>(height)};
}

std::optional<RgbPicture> DecodeSlot(std::span<const std::byte> slot,
                                     const StoredPicture& picture) {
    const std::optional<SlotGeometry> geometry = GeometryOf(picture);
    if (!geometry)
        return std::nullopt;
    const std::size_t stride = static_cast<std::size_t>(geometry->Stride) * kBytesPerPixel;
    const std::size_t lastRowEnd =
        static_cast<std::size_t>(geometry->Top + geometry->Height - 1) * stride +
        static_cast<std::size_t>(geometry->Left + geometry->Width) * kBytesPerPixel;
    if (slot.size() < lastRowEnd)
        return std::nullopt;
    const PixelLayout layout = LayoutOfFormat(picture.FormatId);
    const ColourTable& table = TableOf(layout);
    const bool bigEndian = layout == PixelLayout::Rgb565Big;
    RgbPicture decoded;
    decoded.Width = geometry->Width;
    decoded.Height = geometry->Height;
    decoded.Pixels.resize(static_cast<std::size_t>(decoded.Width) *
                          static_cast<std::size_t>(decoded.Height) * 3);
    std::uint8_t* out = decoded.Pixels.data();
    for (int row = 0; row < geometry->Height; ++row) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(slot.data()) +
                         static_cast<std::size_t>(geometry->Top + row) * stride +
                         static_cast<std::size_t>(geometry->Left) * kBytesPerPixel;
        for (int column = 0; column < geometry->Width; ++column, in += 2, out += 3) {
            const unsigned value = bigEndian ? unsigned{in[0]} << 8 | in[1]
                                             : unsigned{in[1]} << 8 | in[0];
            const auto& colour = table.colours[value];
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
        }
    }
    return decoded;
}
