/*
 * Parses an artwork database held in a byte buffer into a list of images, each with the stored
 * sizes of its picture. Every read goes through U16, U32, U64 or HasTag, which check the offset
 * against Size() and read little-endian values. ImageListStart walks the top-level sections to the
 * image list. ReadImages then steps through the image items, and ReadImage walks each item's
 * children, passing container children to ReadStoredSize. ReadStoredSize reads the size fields and
 * takes the file name from the first file-name child through ReadFileName. Stored sizes without a
 * usable file name are dropped, and so are images left with no sizes.
 */
#include "app/artwork/artwork_db_reader.h"

#include "app/database/object_text.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>

namespace {

// The smallest record the walk steps over: a tag, a header length and a total length. A record
// claiming less would let a hostile file hold the walk in place.
constexpr std::int64_t kSmallestRecord = 12;
// Smallest header lengths accepted for an image item and a stored-size item. Their fields up to
// these offsets are read without further checks.
constexpr std::int64_t kSmallestImageItem = 28;       // up to and including the song id
constexpr std::int64_t kSmallestStoredSizeItem = 36;  // up to and including the width
constexpr std::int64_t kNameTextStart = 36;
constexpr std::uint16_t kImageSection = 1;
constexpr std::uint16_t kContainerObject = 2;
constexpr std::uint16_t kFileNameObject = 3;
constexpr std::uint8_t kUtf16Name = 2;

// A file name relative to the Artwork folder, from its colon-separated form; empty when it would
// name something outside that folder.
std::string RelativeFileName(std::string_view stored) {
    // Rebuilds the path with backslashes. For ":F01:pic", the parts are "", "F01" and "pic",
    // giving "F01\pic". Empty parts from leading or doubled colons are skipped.
    std::string name;
    std::size_t start = 0;
    // The loop runs while start is at most the size, so the part after the last colon is taken.
    // When colon equals the size, start becomes size + 1 and the loop ends.
    while (start <= stored.size()) {
        const std::size_t colon = std::min(stored.find(':', start), stored.size());
        const std::string_view part = stored.substr(start, colon - start);
        start = colon + 1;
        if (part.empty())
            continue;
        // One bad part rejects the whole name, so "a:..:b" gives an empty result rather than
        // "a\b".
        if (part == "." || part == ".." || part.find_first_of("/\\") != std::string_view::npos ||
            part.find('\0') != std::string_view::npos)
            return {};
        if (!name.empty())
            name += '\\';
        name += part;
    }
    return name;
}

} // namespace

std::optional<std::uint32_t> ArtworkDBReader::U32(std::int64_t offset) const {
    // Writing the test as offset > Size() - 4 keeps all four bytes inside the buffer. Bytes 01 02
    // 00 00 read as 0x0201, which is 513.
    if (offset < 0 || offset > Size() - 4)
        return std::nullopt;
    const auto at = static_cast<std::size_t>(offset);
    return std::to_integer<std::uint32_t>(buffer_[at]) |
           std::to_integer<std::uint32_t>(buffer_[at + 1]) << 8 |
           std::to_integer<std::uint32_t>(buffer_[at + 2]) << 16 |
           std::to_integer<std::uint32_t>(buffer_[at + 3]) << 24;
}

std::optional<std::uint16_t> ArtworkDBReader::U16(std::int64_t offset) const {
    if (offset < 0 || offset > Size() - 2)
        return std::nullopt;
    const auto at = static_cast<std::size_t>(offset);
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(buffer_[at]) |
                                      std::to_integer<unsigned>(buffer_[at + 1]) << 8);
}

std::optional<std::uint64_t> ArtworkDBReader::U64(std::int64_t offset) const {
    const auto low = U32(offset);
    const auto high = U32(offset + 4);
    if (!low || !high)
        return std::nullopt;
    // The low 32-bit word comes first in the buffer.
    return std::uint64_t{*high} << 32 | *low;
}

bool ArtworkDBReader::HasTag(std::int64_t offset, const char (&tag)[5]) const {
    // Compares four bytes only; the tag's terminating NUL is not compared.
    return offset >= 0 && offset <= Size() - 4 &&
           std::memcmp(buffer_.data() + offset, tag, 4) == 0;
}

// The header length at offset 4 gives the first section, and the section count comes from offset
// 20. Sections are skipped by their own lengths until one of the image type. The list's stated
// item count goes out through count, and the offset of its first item is returned.
std::optional<std::int64_t> ArtworkDBReader::ImageListStart(std::int64_t& count) const {
    const auto headerLength = U32(4);
    const auto sectionCount = U32(20);
    if (!HasTag(0, "mhfd") || !headerLength || !sectionCount)
        return std::nullopt;
    std::int64_t section = *headerLength;
    for (std::uint32_t i = 0; i < *sectionCount; ++i) {
        const auto sectionHeader = U32(section + 4);
        const auto sectionLength = U32(section + 8);
        const auto type = U16(section + 12);
        if (!sectionHeader || !sectionLength || !type)
            return std::nullopt;
        if (*type == kImageSection) {
            const std::int64_t list = section + *sectionHeader;
            const auto listHeader = U32(list + 4);
            const auto stated = U32(list + 8);
            if (!HasTag(list, "mhli") || !listHeader || !stated)
                return std::nullopt;
            count = *stated;
            return list + *listHeader;
        }
        // A length under 12, such as 0, would leave section where it is, so the walk stops here
        // instead.
        if (*sectionLength < kSmallestRecord)
            return std::nullopt;
        section += *sectionLength;
    }
    return std::nullopt;
}

std::vector<ArtworkImage> ArtworkDBReader::ReadImages() const {
    std::int64_t count = 0;
    const std::optional<std::int64_t> start = ImageListStart(count);
    if (!start)
        return {};
    std::int64_t position = *start;
    // A count the remaining bytes cannot back is never allocated for.
    count = std::min(count, std::max<std::int64_t>(Size() - position, 0) / kSmallestImageItem);
    // For Size 1000, a start at 200 and a stated count of 1,000,000, count becomes 800 / 28 = 28.
    std::vector<ArtworkImage> images;
    images.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        ArtworkImage image;
        // The first malformed item ends the walk; images read before it are kept.
        if (!ReadImage(position, Size(), image))
            break;
        // An image with no stored sizes is dropped, but position has already moved past it.
        if (!image.Sizes.empty())
            images.push_back(std::move(image));
    }
    return images;
}

// On success, position moves to the item's end, so the next item is read from there. On failure,
// position is left unchanged.
bool ArtworkDBReader::ReadImage(std::int64_t& position, std::int64_t end,
                                ArtworkImage& image) const {
    const auto headerLength = U32(position + 4);
    const auto totalLength = U32(position + 8);
    const auto childCount = U32(position + 12);
    const auto imageId = U32(position + 16);
    const auto songId = U64(position + 20);
    if (!HasTag(position, "mhii") || !headerLength || !totalLength || !childCount || !imageId ||
        !songId || *headerLength < kSmallestImageItem || *totalLength < *headerLength ||
        *totalLength > end - position)
        return false;
    image.ImageId = *imageId;
    image.SongId = *songId;
    const std::int64_t itemEnd = position + *totalLength;
    std::int64_t child = position + *headerLength;
    // The walk stops at either the stated child count or the item's end, whichever comes first. A
    // child running past the item's end stops it too.
    for (std::uint32_t i = 0; i < *childCount && child < itemEnd; ++i) {
        const auto childHeader = U32(child + 4);
        const auto childLength = U32(child + 8);
        const auto type = U16(child + 12);
        if (!childHeader || !childLength || !type || *childLength < kSmallestRecord ||
            *childLength > itemEnd - child)
            break;
        // The stored-size item starts after the container's header and is bounded by the
        // container's end.
        if (*type == kContainerObject && *childHeader < *childLength) {
            if (auto stored = ReadStoredSize(child + *childHeader, child + *childLength))
                image.Sizes.push_back(std::move(*stored));
        }
        child += *childLength;
    }
    position = itemEnd;
    return true;
}

std::optional<StoredPicture> ArtworkDBReader::ReadStoredSize(std::int64_t item,
                                                             std::int64_t end) const {
    const auto headerLength = U32(item + 4);
    const auto totalLength = U32(item + 8);
    const auto childCount = U32(item + 12);
    if (!HasTag(item, "mhni") || !headerLength || !totalLength || !childCount ||
        *headerLength < kSmallestStoredSizeItem || *totalLength < *headerLength ||
        *totalLength > end - item)
        return std::nullopt;
    StoredPicture picture;
    // Picture fields sit at offsets 16 to 35, within the 36 bytes checked above.
    picture.FormatId = static_cast<std::int32_t>(*U32(item + 16));
    picture.Offset = *U32(item + 20);
    picture.ByteSize = *U32(item + 24);
    picture.VerticalPadding = static_cast<std::int16_t>(*U16(item + 28));
    picture.HorizontalPadding = static_cast<std::int16_t>(*U16(item + 30));
    picture.Height = static_cast<std::int16_t>(*U16(item + 32));
    picture.Width = static_cast<std::int16_t>(*U16(item + 34));
    const std::int64_t itemEnd = item + *totalLength;
    std::int64_t child = item + *headerLength;
    for (std::uint32_t i = 0; i < *childCount && child < itemEnd; ++i) {
        const auto childLength = U32(child + 8);
        const auto type = U16(child + 12);
        if (!childLength || !type || *childLength < kSmallestRecord ||
            *childLength > itemEnd - child)
            break;
        // The first file-name child wins; any later ones are not read.
        if (*type == kFileNameObject) {
            picture.File = ReadFileName(child, child + *childLength);
            break;
        }
        child += *childLength;
    }
    if (picture.File.empty())
        return std::nullopt;
    return picture;
}

// The name's byte length is at +24 and its encoding byte at +28, and the text starts at +36. For
// an object at 1000 ending at 1060 with a length of 40, the text runs from 1036 to min(1060, 1076)
// = 1060, so 24 bytes are read.
std::string ArtworkDBReader::ReadFileName(std::int64_t object, std::int64_t end) const {
    const auto length = U32(object + 24);
    if (!length || object + 28 >= end)
        return {};
    const auto encoding = std::to_integer<std::uint8_t>(buffer_[static_cast<std::size_t>(object + 28)]);
    const std::int64_t begin = object + kNameTextStart;
    const std::int64_t textEnd = std::min<std::int64_t>(end, begin + *length);
    if (textEnd <= begin)
        return {};
    const auto bytes = buffer_.subspan(static_cast<std::size_t>(begin),
                                       static_cast<std::size_t>(textEnd - begin));
    // Names marked as encoding 2 are decoded from UTF-16 and converted to the ANSI code page. Any
    // other encoding value takes the bytes as they are.
    std::string stored =
        encoding == kUtf16Name
            ? platform::text::WideToAnsi(DecodeObjectText(bytes, 1))
            : std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Some writers count the padding after the name in its length.
    while (!stored.empty() && stored.back() == '\0')
        stored.pop_back();
    // The name is returned only as a relative path; anything that could point outside that folder
    // yields an empty string.
    return RelativeFileName(stored);
}
