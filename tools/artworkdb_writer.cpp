/*
 * Builds the bytes of an artwork database and its thumbnail files in memory, for tests that then
 * read or patch them. The database is a tree of little-endian records: StartRecord writes a tag
 * and header length and zero-fills the header, children are appended after it, and EndRecord then
 * stores the total length at offset 8. Because of this, inner records must be ended before their
 * parents. Each stored size's pixels go into a slot appended to its named thumbnail file, and the
 * slot's offset is recorded in its mhni. The distinct format and slot-size pairs are gathered on
 * the way and listed in the last section. SaveArtwork writes everything to a folder.
 */
#include "tools/artworkdb_writer.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace artworkdb {
namespace {

using Bytes = std::vector<std::byte>;

// Appends the four bytes lowest first, so 0x84 becomes 84 00 00 00.
void AppendU32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::byte>(value >> (8 * i)));
}

// Overwrites bytes already in `out`; the caller must have grown the vector past offset + 1, which
// StartRecord does for every header field.
void PutU16(Bytes& out, std::size_t offset, std::uint16_t value) {
    out[offset] = static_cast<std::byte>(value);
    out[offset + 1] = static_cast<std::byte>(value >> 8);
}

void PutU32(Bytes& out, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        out[offset + i] = static_cast<std::byte>(value >> (8 * i));
}

// A record's tag and header length, its header zero-filled; the total length is put later.
std::size_t StartRecord(Bytes& out, const char (&tag)[5], std::uint32_t headerLength) {
    const std::size_t start = out.size();
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::byte>(tag[i]));
    AppendU32(out, headerLength);
    out.resize(start + headerLength, std::byte{0});
    return start;
}

void EndRecord(Bytes& out, std::size_t start) {
    // The length counts from the tag to the current end, so it includes every child appended since
    // StartRecord.
    PutU32(out, start + 8, static_cast<std::uint32_t>(out.size() - start));
}

void AppendFileName(Bytes& out, const SizeSpec& size) {
    const std::size_t start = StartRecord(out, "mhod", 0x18);
    // Type 3 marks this mhod as the one holding the file name.
    PutU16(out, start + 12, 3);
    // The name gets a leading colon. In UTF-16 each ASCII byte is followed by a zero high byte, so
    // ":F1028_1.ithmb" takes 28 bytes; in UTF-8 it takes 14.
    const std::string name = ":" + size.fileName;
    Bytes text;
    for (const char c : name) {
        text.push_back(static_cast<std::byte>(c));
        if (size.utf16Name)
            text.push_back(std::byte{0}); // the names are ASCII
    }
    // After the header come the name's byte length, an encoding byte (2 for UTF-16, 1 otherwise),
    // seven zero bytes, and then the text itself.
    AppendU32(out, static_cast<std::uint32_t>(text.size()));
    out.push_back(std::byte{size.utf16Name ? std::uint8_t{2} : std::uint8_t{1}});
    out.resize(out.size() + 7, std::byte{0});
    out.insert(out.end(), text.begin(), text.end());
    // Pads the record to a multiple of four from its start. A 14-byte UTF-8 name ends at 24 + 12 +
    // 14 = 50 bytes and is padded to 52; the 28-byte UTF-16 name ends at 64 and needs no padding.
    out.resize(start + (out.size() - start + 3) / 4 * 4, std::byte{0});
    EndRecord(out, start);
}

// The slot of one stored size, its picture placed at the paddings.
Bytes Slot(const SizeSpec& size, int slotWidth, int slotHeight) {
    // Two bytes a pixel. A pixel falls inside the picture after moving left by the horizontal
    // padding and up by the vertical padding: with width 100 and padding 2, slot columns 2 to 101
    // take the picture and columns 0, 1, 102 and 103 take the pad colour. A slot narrower than
    // picture plus padding clips the picture.
    Bytes slot(static_cast<std::size_t>(slotWidth) * static_cast<std::size_t>(slotHeight) * 2);
    const bool big = BigEndianFormat(size.formatId);
    const std::uint16_t pad = PackPixel(size.formatId, size.padColour);
    for (int y = 0; y < slotHeight; ++y) {
        for (int x = 0; x < slotWidth; ++x) {
            const int px = x - size.horizontalPadding;
            const int py = y - size.verticalPadding;
            const bool inside = px >= 0 && py >= 0 && px < size.width && py < size.height;
            const std::uint16_t value =
                inside ? PackPixel(size.formatId, size.pixels(px, py)) : pad;
            const std::size_t at =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(slotWidth) +
                 static_cast<std::size_t>(x)) * 2;
            // Big-endian formats put the high byte first, all others the low byte first.
            slot[at] = static_cast<std::byte>(big ? value >> 8 : value & 0xFF);
            slot[at + 1] = static_cast<std::byte>(big ? value & 0xFF : value >> 8);
        }
    }
    return slot;
}

} // namespace

bool BigEndianFormat(std::int32_t formatId) {
    return formatId == 1013 || formatId == 2002 || formatId == 2003;
}

std::uint16_t PackPixel(std::int32_t formatId, Rgb colour) {
    // Each channel is cut to its top 5 bits, green to 6 in the 5-6-5 layout. White packs to 0xFFFF
    // in 5-6-5 and to 0x7FFF in 5-5-5, whose top bit stays 0.
    const unsigned r = colour[0], g = colour[1], b = colour[2];
    if (formatId >= 3001 && formatId <= 3007)
        return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

ArtworkFiles WriteArtwork(const std::vector<ImageSpec>& images) {
    ArtworkFiles files;
    Bytes& out = files.database;
    const std::size_t header = StartRecord(out, "mhfd", 0x84);
    PutU32(out, header + 16, 2);
    PutU32(out, header + 20, 3); // sections
    // The next free id is the larger of 100 and one past the highest image id, so ids 5 and 300
    // give 301.
    std::uint32_t nextId = 100;
    for (const ImageSpec& image : images)
        nextId = std::max(nextId, image.imageId + 1);
    PutU32(out, header + 28, nextId);

    // The set keeps each format and slot-size pair once, ordered by format id and then by size. A
    // format used with two slot sizes therefore gets two entries in the file list.
    std::set<std::pair<std::int32_t, std::uint32_t>> formats;
    const std::size_t imageSection = StartRecord(out, "mhsd", 0x60);
    PutU16(out, imageSection + 12, 1);
    const std::size_t imageList = StartRecord(out, "mhli", 0x5C);
    // List records hold their entry count at offset 8 instead of a total length, which is why
    // mhli, mhla and mhlf are never passed to EndRecord.
    PutU32(out, imageList + 8, static_cast<std::uint32_t>(images.size()));
    for (const ImageSpec& image : images) {
        const std::size_t item = StartRecord(out, "mhii", 0x98);
        files.layout.imageOffsets.push_back(item);
        files.layout.storedSizeOffsets.emplace_back();
        PutU32(out, item + 12, static_cast<std::uint32_t>(image.sizes.size()));
        PutU32(out, item + 16, image.imageId);
        // The 64-bit song id is split into its low word at offset 20 and its high word at offset
        // 24.
        PutU32(out, item + 20, static_cast<std::uint32_t>(image.songId));
        PutU32(out, item + 24, static_cast<std::uint32_t>(image.songId >> 32));
        PutU32(out, item + 48, 30000); // the source picture's bytes
        for (const SizeSpec& size : image.sizes) {
            // A slot size given as 0 or less defaults to the picture plus its padding on both
            // sides.
            const int slotWidth =
                size.slotWidth > 0 ? size.slotWidth : size.width + 2 * size.horizontalPadding;
            const int slotHeight =
                size.slotHeight > 0 ? size.slotHeight : size.height + 2 * size.verticalPadding;
            // operator[] creates an empty file the first time a name is used, so slots of one file
            // are laid end to end in call order, and the first slot starts at offset 0.
            Bytes& thumbnails = files.thumbnails[size.fileName];
            const auto slotBytes = static_cast<std::uint32_t>(slotWidth * slotHeight * 2);
            auto offset = static_cast<std::uint32_t>(size.sharedSlotOffset);
            // A shared slot appends no pixels and stores the given offset as it is; its format and
            // size still go into the format list.
            if (size.sharedSlotOffset < 0) {
                offset = static_cast<std::uint32_t>(thumbnails.size());
                const Bytes slot = Slot(size, slotWidth, slotHeight);
                thumbnails.insert(thumbnails.end(), slot.begin(), slot.end());
            }
            formats.emplace(size.formatId, slotBytes);

            const std::size_t container = StartRecord(out, "mhod", 0x18);
            PutU16(out, container + 12, 2);
            const std::size_t stored = StartRecord(out, "mhni", 0x4C);
            files.layout.storedSizeOffsets.back().push_back(stored);
            PutU32(out, stored + 12, 1);
            PutU32(out, stored + 16, static_cast<std::uint32_t>(size.formatId));
            PutU32(out, stored + 20, offset);
            PutU32(out, stored + 24, slotBytes);
            PutU16(out, stored + 28, static_cast<std::uint16_t>(size.verticalPadding));
            PutU16(out, stored + 30, static_cast<std::uint16_t>(size.horizontalPadding));
            // The stored height can differ from the drawn one through statedHeight, while the
            // width is always the real one; the slot byte count is written both at offset 24 and
            // at offset 40.
            PutU16(out, stored + 32, static_cast<std::uint16_t>(
                                         size.statedHeight >= 0 ? size.statedHeight : size.height));
            PutU16(out, stored + 34, static_cast<std::uint16_t>(size.width));
            PutU32(out, stored + 40, slotBytes);
            AppendFileName(out, size);
            // The mhni is ended before its mhod container, so the container's length includes the
            // mhni and its file-name record.
            EndRecord(out, stored);
            EndRecord(out, container);
        }
        EndRecord(out, item);
    }
    EndRecord(out, imageSection);

    const std::size_t albumSection = StartRecord(out, "mhsd", 0x60);
    PutU16(out, albumSection + 12, 2);
    // The album list is left empty; its zero-filled header gives an entry count of 0.
    StartRecord(out, "mhla", 0x5C);
    EndRecord(out, albumSection);

    const std::size_t fileSection = StartRecord(out, "mhsd", 0x60);
    PutU16(out, fileSection + 12, 3);
    const std::size_t fileList = StartRecord(out, "mhlf", 0x5C);
    PutU32(out, fileList + 8, static_cast<std::uint32_t>(formats.size()));
    for (const auto& [formatId, slotBytes] : formats) {
        const std::size_t format = StartRecord(out, "mhif", 0x7C);
        PutU32(out, format + 16, static_cast<std::uint32_t>(formatId));
        PutU32(out, format + 20, slotBytes);
        EndRecord(out, format);
    }
    EndRecord(out, fileSection);
    EndRecord(out, header);
    return files;
}

void SaveArtwork(const ArtworkFiles& files, const std::string& artworkFolder) {
    namespace fs = std::filesystem;
    // Creates the folder and any missing parents first, so the files can be opened for writing.
    fs::create_directories(artworkFolder);
    auto save = [&](const std::string& name, const Bytes& bytes) {
        // Each file is truncated, so saving again replaces earlier contents rather than appending.
        std::ofstream file(fs::path(artworkFolder) / name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // A failed open or write throws, and files saved before the failure stay on disk.
        if (!file)
            throw std::runtime_error("artwork writer: cannot write " + artworkFolder + "/" + name);
    };
    // The database is written first, then the thumbnail files in the map's name order.
    save("ArtworkDB", files.database);
    for (const auto& [name, bytes] : files.thumbnails)
        save(name, bytes);
}

} // namespace artworkdb
