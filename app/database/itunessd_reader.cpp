/*
 * Turns the bytes of an iPod shuffle's iTunesSD into ShuffleEntry values in file order.
 * ReadITunesSD picks a reader by the tag at offset 0: ReadOldFormat steps through fixed-size
 * entries after the header, and ReadNewFormat follows the track header's table of offsets to each
 * track record. Both readers check every read with Fits or HasTag before touching a byte and stop
 * at the first entry the file cannot hold, returning what they read before it.
 */
#include "app/database/itunessd_reader.h"

#include "platform/text.h"

#include <algorithm>
#include <string_view>

namespace {

using Bytes = std::span<const std::byte>;

// The older format: big-endian 24-bit numbers, fixed-size entries after an 18-byte header.
constexpr std::size_t kOldHeaderLength = 18;
constexpr std::size_t kOldEntryLength = 558;
constexpr std::size_t kOldPathOffset = 33;
constexpr std::size_t kOldPathBytes = 522;

// The newer format: little-endian, a header pointing at a track header that lists the offsets
// of the track records.
constexpr std::size_t kTrackHeaderOffsetAt = 36;
constexpr std::size_t kTrackCountAt = 8;
constexpr std::size_t kTrackOffsetsAt = 20;
constexpr std::size_t kRecordLengthAt = 4;
constexpr std::size_t kRecordPathOffset = 24;
constexpr std::size_t kRecordPathBytes = 256;
constexpr std::size_t kRecordIdOffset = 328;
constexpr std::size_t kRecordReadLength = kRecordIdOffset + 8;

// Checks offset <= size first and then compares length with size - offset, so the sum offset +
// length is never formed and cannot wrap around.
bool Fits(Bytes file, std::size_t offset, std::size_t length) {
    return offset <= file.size() && length <= file.size() - offset;
}

std::uint32_t Byte(Bytes file, std::size_t at) {
    return std::to_integer<std::uint32_t>(file[at]);
}

std::uint32_t BigEndian24(Bytes file, std::size_t at) {
    return Byte(file, at) << 16 | Byte(file, at + 1) << 8 | Byte(file, at + 2);
}

std::uint64_t LittleEndian(Bytes file, std::size_t at, std::size_t length) {
    std::uint64_t value = 0;
    // Bytes are taken from the highest address down, so the bytes 01 02 03 04 give 0x04030201.
    for (std::size_t i = length; i-- > 0;)
        value = value << 8 | Byte(file, at + i);
    return value;
}

bool HasTag(Bytes file, std::size_t at, std::string_view tag) {
    if (!Fits(file, at, tag.size()))
        return false;
    for (std::size_t i = 0; i < tag.size(); ++i)
        if (file[at + i] != static_cast<std::byte>(tag[i]))
            return false;
    return true;
}

// UTF-16LE up to the first zero unit.
std::u16string Utf16Path(Bytes bytes) {
    std::u16string path;
    // The condition i + 1 < size leaves out a trailing odd byte; a span with no zero unit is read
    // to its end.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(Byte(bytes, i) | Byte(bytes, i + 1) << 8);
        if (unit == 0)
            break;
        path += unit;
    }
    return path;
}

// UTF-8 up to the first zero byte.
std::u16string Utf8Path(Bytes bytes) {
    // With no zero byte, end is the span's end, so all of the span is taken.
    const auto end = std::find(bytes.begin(), bytes.end(), std::byte{0});
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<std::size_t>(end - bytes.begin()));
    return platform::text::AnsiToWide(text);
}

std::vector<ShuffleEntry> ReadOldFormat(Bytes file) {
    std::vector<ShuffleEntry> entries;
    if (!Fits(file, 0, kOldHeaderLength))
        return entries;
    // The count is not trusted: with a count of 5 and room for only 2 whole entries after the
    // header, the loop below returns 2 entries.
    const std::uint32_t count = BigEndian24(file, 0);
    std::size_t entry = kOldHeaderLength;
    for (std::uint32_t i = 0; i < count && Fits(file, entry, kOldEntryLength); ++i) {
        entries.push_back({Utf16Path(file.subspan(entry + kOldPathOffset, kOldPathBytes)), 0});
        entry += kOldEntryLength;
    }
    return entries;
}

std::vector<ShuffleEntry> ReadNewFormat(Bytes file) {
    std::vector<ShuffleEntry> entries;
    if (!Fits(file, kTrackHeaderOffsetAt, 4))
        return entries;
    const std::size_t header = LittleEndian(file, kTrackHeaderOffsetAt, 4);
    // HasTag does its own bounds check. Fits then makes sure the first kTrackOffsetsAt bytes of
    // the header are in the file, which covers the count read at kTrackCountAt.
    if (!HasTag(file, header, "hths") || !Fits(file, header, kTrackOffsetsAt))
        return entries;
    const std::uint64_t count = LittleEndian(file, header + kTrackCountAt, 4);
    std::size_t readUpTo = 0; // the end of the last record read
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t slot = header + kTrackOffsetsAt + 4 * i;
        if (!Fits(file, slot, 4))
            break;
        const std::size_t record = LittleEndian(file, slot, 4);
        if (!HasTag(file, record, "rths") || !Fits(file, record, kRecordReadLength))
            break;
        // A record that starts before the end of the last record read is skipped, and the walk
        // goes on to the next offset instead of stopping.
        if (record < readUpTo)
            continue;
        const std::size_t stated = LittleEndian(file, record + kRecordLengthAt, 4);
        // The stated length is clamped between the bytes actually read and what remains of the
        // file, so a stated 0 still advances readUpTo by kRecordReadLength. The Fits check above
        // keeps the low bound no larger than the high one.
        readUpTo = record + std::clamp(stated, kRecordReadLength, file.size() - record);
        entries.push_back({Utf8Path(file.subspan(record + kRecordPathOffset, kRecordPathBytes)),
                           LittleEndian(file, record + kRecordIdOffset, 8)});
    }
    return entries;
}

} // namespace

std::vector<ShuffleEntry> ReadITunesSD(std::span<const std::byte> file) {
    return HasTag(file, 0, "bdhs") ? ReadNewFormat(file) : ReadOldFormat(file);
}
