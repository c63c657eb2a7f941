/*
 * Serializes a list of shuffle tracks into either iTunesSD byte layout. Each writer sizes a
 * zero-filled buffer once from the track count, then stores fields at fixed offsets through the
 * small put helpers, so any byte not written stays zero. The old layout uses big-endian 24-bit
 * numbers and UTF-16LE paths made by Utf16. The new layout uses little-endian numbers, raw UTF-8
 * paths and a table of record offsets. Both throw std::invalid_argument when a path would overrun
 * its slot.
 */
#include "tools/itunessd_writer.h"

#include <algorithm>
#include <stdexcept>

namespace itunessd {
namespace {

using Bytes = std::vector<std::byte>;

// Path slots in bytes: the old entry holds 261 UTF-16 units, and a new path must stay under 256
// bytes.
constexpr std::size_t kOldPathBytes = 522;
constexpr std::size_t kNewPathBytes = 256;

// Stores the low 24 bits most significant first and drops any higher bits, e.g. 0x010800 becomes
// 01 08 00.
void PutBigEndian24(Bytes& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 3; ++i)
        out[at + i] = static_cast<std::byte>(value >> (8 * (2 - i)));
}

// Stores the low `length` bytes least significant first; the caller must already have sized `out`
// to cover them.
void PutLittleEndian(Bytes& out, std::size_t at, std::uint64_t value, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        out[at + i] = static_cast<std::byte>(value >> (8 * i));
}

// Copies only the four letters, never the terminating NUL.
void PutTag(Bytes& out, std::size_t at, const char (&tag)[5]) {
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::byte>(tag[i]);
}

// Decodes by lead byte without validation: each continuation byte adds its low 6 bits. For "é" (C3
// A9) the length is 2, the code starts as 0xC3 & 0x1F = 3 and becomes 3 << 6 | 0x29 = 0xE9. Code
// points from 0x10000 up become surrogate pairs.
std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

} // namespace

Bytes WriteOldITunesSD(const std::vector<TrackSpec>& tracks) {
    // Zero-filled, so unset fields and the space after each path read as zero.
    Bytes out(kOldHeaderLength + tracks.size() * kOldEntryLength);
    PutBigEndian24(out, 0, static_cast<std::uint32_t>(tracks.size()));
    PutBigEndian24(out, 3, 0x010800);
    PutBigEndian24(out, 6, kOldHeaderLength);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::size_t entry = kOldHeaderLength + i * kOldEntryLength;
        const std::u16string path = Utf16(tracks[i].path);
        if (path.size() * 2 > kOldPathBytes)
            throw std::invalid_argument("itunessd writer: path longer than 261 units");
        PutBigEndian24(out, entry, kOldEntryLength);
        PutBigEndian24(out, entry + 3, 0x5AA501);
        PutBigEndian24(out, entry + 24, 0x000064); // volume
        PutBigEndian24(out, entry + 27, tracks[i].fileType);
        PutBigEndian24(out, entry + 30, 0x000200);
        // The path starts at offset 33 and can reach at most 33 + 522 = 555, ending just before
        // the flag byte.
        for (std::size_t k = 0; k < path.size(); ++k)
            PutLittleEndian(out, entry + 33 + 2 * k, path[k], 2);
        out[entry + 555] = std::byte{1}; // played when shuffling
    }
    return out;
}

Bytes WriteNewITunesSD(const std::vector<TrackSpec>& tracks) {
    constexpr std::size_t kPlaylistHeaderLength = 0x14;
    const std::size_t trackHeader = kNewHeaderLength;
    // Twenty header bytes plus one 4-byte offset per track. With two tracks that is 28, the first
    // record sits at 92, the playlist header at 836, and the file is 856 bytes long.
    const std::size_t trackHeaderLength = 20 + 4 * tracks.size();
    const std::size_t firstRecord = trackHeader + trackHeaderLength;
    const std::size_t playlistHeader = firstRecord + tracks.size() * kNewRecordLength;
    Bytes out(playlistHeader + kPlaylistHeaderLength);

    PutTag(out, 0, "bdhs");
    PutLittleEndian(out, 4, 0x02000003, 4);
    PutLittleEndian(out, 8, kNewHeaderLength, 4);
    PutLittleEndian(out, 12, tracks.size(), 4);
    PutLittleEndian(out, 16, 0, 4); // playlists
    PutLittleEndian(out, 36, trackHeader, 4);
    PutLittleEndian(out, 40, playlistHeader, 4);

    PutTag(out, trackHeader, "hths");
    PutLittleEndian(out, trackHeader + 4, trackHeaderLength, 4);
    PutLittleEndian(out, trackHeader + 8, tracks.size(), 4);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::size_t record = firstRecord + i * kNewRecordLength;
        PutLittleEndian(out, trackHeader + 20 + 4 * i, record, 4);
        const TrackSpec& track = tracks[i];
        // Keeping the path under 256 bytes leaves at least one zero byte after it inside the
        // record.
        if (track.path.size() >= kNewPathBytes)
            throw std::invalid_argument("itunessd writer: path of 256 bytes or more");
        PutTag(out, record, "rths");
        PutLittleEndian(out, record + 4, kNewRecordLength, 4);
        PutLittleEndian(out, record + 20, track.fileType, 4);
        std::transform(track.path.begin(), track.path.end(), out.begin() + record + 24,
                       [](char c) { return static_cast<std::byte>(c); });
        PutLittleEndian(out, record + 316, track.trackNumber, 2);
        PutLittleEndian(out, record + 318, track.discNumber, 2);
        PutLittleEndian(out, record + 328, track.persistentId, 8);
    }

    PutTag(out, playlistHeader, "hphs");
    PutLittleEndian(out, playlistHeader + 4, kPlaylistHeaderLength, 4);
    return out;
}

} // namespace itunessd
