#include "app/artwork/ithmb_pixels.h"

#include <algorithm>

namespace {

constexpr int kBytesPerPixel = 2;

// The 8-bit value of a 5-bit one, filling the low bits from the high ones so that full
// intensity stays 255; six bits of green are widened the same way (value << 2 | value >> 4).
constexpr std::uint8_t Expand5(unsigned value) {
    return static_cast<std::uint8_t>(value << 3 | value >> 2);
}

// Each channel of a pixel from its two bytes, the high one holding the top bits: red from the
// high byte alone, blue from the low byte alone, and green from bits of both, whose 8-bit
// values fall on bits of their own, so the two halves are joined with an or. Four tables of 256
// bytes stay in the first-level cache where one of every 16-bit value would not.
struct ChannelTables {
    std::uint8_t red[256];
    std::uint8_t greenHigh[256];
    std::uint8_t greenLow[256];
    std::uint8_t blue[256];

    explicit ChannelTables(bool fiveBitGreen) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            blue[byte] = Expand5(byte & 0x1F);
            const unsigned low = byte >> 5; // the low three bits of green
            if (fiveBitGreen) {
                red[byte] = Expand5(byte >> 2 & 0x1F);
                const unsigned high = byte & 0x03;
                greenHigh[byte] = static_cast<std::uint8_t>(high << 6 | high << 1);
                greenLow[byte] = static_cast<std::uint8_t>(low << 3 | low >> 2);
            } else {
                red[byte] = Expand5(byte >> 3);
                const unsigned high = byte & 0x07;
                greenHigh[byte] = static_cast<std::uint8_t>(high << 5 | high >> 1);
                greenLow[byte] = static_cast<std::uint8_t>(low << 2);
            }
        }
    }
};

const ChannelTables& TablesOf(PixelLayout layout) {
    static const ChannelTables rgb565(false);
    static const ChannelTables rgb555(true);
    return layout == PixelLayout::Rgb555Little ? rgb555 : rgb565;
}

// One row of pixels to RGB.
template <bool bigEndian>
void DecodeRow(const ChannelTables& tables, const std::uint8_t* in, std::uint8_t* out,
               int width) {
    for (int column = 0; column < width; ++column, in += 2, out += 3) {
        const unsigned high = bigEndian ? in[0] : in[1];
        const unsigned low = bigEndian ? in[1] : in[0];
        out[0] = tables.red[high];
        out[1] = tables.greenHigh[high] | tables.greenLow[low];
        out[2] = tables.blue[low];
    }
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
    const ChannelTables& tables = TablesOf(layout);
    RgbPicture decoded;
    decoded.Width = geometry->Width;
    decoded.Height = geometry->Height;
    const std::size_t rowBytes = static_cast<std::size_t>(decoded.Width) * 3;
    decoded.Pixels.resize(rowBytes * static_cast<std::size_t>(decoded.Height));
    for (int row = 0; row < geometry->Height; ++row) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(slot.data()) +
                         static_cast<std::size_t>(geometry->Top + row) * stride +
                         static_cast<std::size_t>(geometry->Left) * kBytesPerPixel;
        std::uint8_t* out = decoded.Pixels.data() + static_cast<std::size_t>(row) * rowBytes;
        if (layout == PixelLayout::Rgb565Big)
            DecodeRow<true>(tables, in, out, decoded.Width);
        else
            DecodeRow<false>(tables, in, out, decoded.Width);
    }
    return decoded;
}
