#pragma once

#include "app/artwork/stored_picture.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Walks an ArtworkDB held in memory by the lengths its records store. Like the music database
// reader it trusts no length, offset or count: a record the buffer cannot hold ends the walk of
// its list, and every step moves forward.
class ArtworkDBReader {
public:
    explicit ArtworkDBReader(std::span<const std::byte> buffer) : buffer_(buffer) {}

    // The pictures of the image list, in file order, each with the stored sizes whose record
    // was whole. A picture with no whole stored size is left out.
    std::vector<ArtworkImage> ReadImages() const;

private:
    std::optional<std::uint32_t> U32(std::int64_t offset) const;
    std::optional<std::uint16_t> U16(std::int64_t offset) const;
    std::optional<std::uint64_t> U64(std::int64_t offset) const;
    bool HasTag(std::int64_t offset, const char (&tag)[5]) const;

    // The image list's first item and its stated count; nullopt when the file has none.
    std::optional<std::int64_t> ImageListStart(std::int64_t& count) const;
    // Reads the picture at `position`, bounded by `end`, and moves `position` past it; false
    // when the buffer cannot hold it.
    bool ReadImage(std::int64_t& position, std::int64_t end, ArtworkImage& image) const;
    std::optional<StoredPicture> ReadStoredSize(std::int64_t container, std::int64_t end) const;
    std::string ReadFileName(std::int64_t object, std::int64_t end) const;

    std::int64_t Size() const { return static_cast<std::int64_t>(buffer_.size()); }

    std::span<const std::byte> buffer_;
};
