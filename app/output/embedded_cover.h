#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A cover picture as a file holds it: JPEG or PNG bytes.
struct CoverPicture {
    std::vector<std::byte> Bytes;
    std::string Extension; // ".jpg" or ".png", by the bytes themselves

    bool operator==(const CoverPicture&) const = default;
};

// ".png" for bytes that start as a PNG file does, else ".jpg".
std::string CoverExtensionOf(std::span<const std::byte> picture);

// The picture a song file carries (host path): the front cover of an ID3v2 tag (MP3, WAV,
// AIFF), else its first picture; the first cover of an MP4 file. nullopt for a file without
// one, or one TagLib cannot read.
std::optional<CoverPicture> ReadEmbeddedCover(const std::string& hostPath);

// Puts `jpeg` into the song file (host path) as its cover: an ID3v2.4 APIC front cover for MP3,
// WAV and AIFF (replacing an earlier front cover; other frames and tags stay), the covr item of
// an MP4 file. Raises std::runtime_error naming the file when it is of another kind or cannot be
// saved.
void EmbedCover(const std::string& hostPath, std::span<const std::byte> jpeg);
