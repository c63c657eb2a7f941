#pragma once

#include "app/artwork/rgb_picture.h"
#include "app/artwork/stored_picture.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// How the 16 bits of one .ithmb pixel hold its colour.
enum class PixelLayout {
    Rgb565Little, // most cover formats
    Rgb565Big,    // 1013, 2002, 2003
    Rgb555Little, // the iPod touch formats, 3001 to 3007
};

PixelLayout LayoutOfFormat(std::int32_t formatId);

// Where the picture lies in its slot: the slot's rows of `Stride` pixels, the picture's
// `Width` x `Height` pixels from column `Left` and row `Top`.
struct SlotGeometry {
    int Stride = 0;
    int Rows = 0;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const SlotGeometry&) const = default;
};

// The slot's rows are as wide as the picture and its paddings on both sides (one more pixel
// when the padding was rounded down), and as many as its byte size holds: a stated height that
// does not fit the slot is derived from the size. nullopt when no picture fits.
std::optional<SlotGeometry> GeometryOf(const StoredPicture& picture);

// The picture of a slot (`slot` holds its ByteSize bytes, fewer at a file's end); nullopt when
// the slot is too short for the picture.
std::optional<RgbPicture> DecodeSlot(std::span<const std::byte> slot, const StoredPicture& picture);
