#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One stored size of a cover: where its pixels lie in an .ithmb file and how they are laid out.
struct StoredPicture {
    std::int32_t FormatId = 0;
    std::uint32_t Offset = 0;   // in the .ithmb file
    std::uint32_t ByteSize = 0; // the slot, the format's full size
    std::int32_t VerticalPadding = 0;
    std::int32_t HorizontalPadding = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    std::string File; // relative to iPod_Control\Artwork, "\"-separated: "F1028_1.ithmb"

    bool operator==(const StoredPicture&) const = default;
};

// One picture of the artwork database: the song it belongs to and its stored sizes.
struct ArtworkImage {
    std::uint32_t ImageId = 0;
    std::uint64_t SongId = 0; // the track's persistent id
    std::vector<StoredPicture> Sizes;

    bool operator==(const ArtworkImage&) const = default;
};
