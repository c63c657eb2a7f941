#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Builds an iPod shuffle's iTunesSD in either of its formats, for the tests and the fuzz seeds.
// Every count, length and offset is correct; hostile files are made by patching the bytes.
namespace itunessd {

// File types as both formats number them.
enum FileType : std::uint32_t { kMp3 = 1, kAac = 2, kWav = 4 };

struct TrackSpec {
    std::string path;               // UTF-8, "/" separated: "/iPod_Control/Music/F00/A.mp3"
    std::uint64_t persistentId = 0; // the newer format only
    std::uint32_t fileType = kMp3;
    std::uint16_t trackNumber = 0; // the newer format only
    std::uint16_t discNumber = 0;  // the newer format only
};

// The format of 1st and 2nd generation shuffles: an 18-byte header, then 558 bytes a track with
// the path in UTF-16LE, all numbers big-endian in 24 bits.
inline constexpr std::size_t kOldHeaderLength = 18;
inline constexpr std::size_t kOldEntryLength = 558;
std::vector<std::byte> WriteOldITunesSD(const std::vector<TrackSpec>& tracks);

// The format of 3rd and 4th generation shuffles: the "bdhs" header, the "hths" track header
// with the offset of each track record, the 372-byte "rths" records with the path in UTF-8,
// then an empty "hphs" playlist header; little-endian.
inline constexpr std::size_t kNewHeaderLength = 0x40;
inline constexpr std::size_t kNewRecordLength = 0x174;
std::vector<std::byte> WriteNewITunesSD(const std::vector<TrackSpec>& tracks);

} // namespace itunessd
