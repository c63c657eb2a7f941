#pragma once

#include "app/artwork/stored_picture.h"

#include <cstdint>
#include <string>
#include <vector>

// What an organised library needs to know of a track beyond its song record: kept beside the
// songs of the catalogue, one per song at the same index. Numbers the database or the tags do
// not hold are 0.
struct TrackFacts {
    std::u16string AlbumArtist;
    std::int32_t TrackNumber = 0;
    std::int32_t TrackCount = 0;
    std::int32_t DiscNumber = 0;
    std::int32_t DiscCount = 0;
    std::int32_t Year = 0;
    bool Compilation = false;
    std::int32_t LengthMs = 0;
    // The track's lasting id: links it to its pictures in the artwork database and to the
    // copies a library record lists; 0 for none (songs read from their files).
    std::uint64_t PersistentId = 0;
    // The cover's stored sizes in the iPod's artwork files, each whole in its .ithmb file.
    std::vector<StoredPicture> Artwork = {};

    // The statistics of the iPod's database (merged with its Play Counts file).
    std::int32_t Rating = 0; // stars x 20, 0 to 100
    std::uint32_t PlayCount = 0;
    std::uint32_t SkipCount = 0;
    // Seconds since 1904-01-01 in the iPod's own clock; 0 is never.
    std::uint32_t LastPlayed = 0;
    std::uint32_t LastSkipped = 0;
    std::uint32_t DateAdded = 0;

    std::int32_t BitRate = 0;    // kbit/s
    std::int32_t SampleRate = 0; // Hz
    std::int32_t Bpm = 0;
    std::uint32_t MediaKind = 0;    // a bit mask; 0 and 1 are music
    bool Checked = false;           // ticked in the library; the database stores "unchecked"

    bool operator==(const TrackFacts&) const = default;
};
