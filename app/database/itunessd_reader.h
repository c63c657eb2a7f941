#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One track of an iPod shuffle's iTunesSD, the list of what the shuffle plays.
struct ShuffleEntry {
    std::u16string Path;            // as stored, "/" separated: "/iPod_Control/Music/F00/A.mp3"
    std::uint64_t PersistentId = 0; // 0 in the older format, which has none

    bool operator==(const ShuffleEntry&) const = default;
};

// The tracks of an iTunesSD in file order, in either format: the newer one (3rd and 4th
// generation shuffles) starts with "bdhs", anything else is taken for the older one. No count
// or offset is trusted: a track the file cannot hold ends the list, and a track record that
// overlaps the one read before it is passed over.
std::vector<ShuffleEntry> ReadITunesSD(std::span<const std::byte> file);
