#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Builds an iPod's artwork files, ArtworkDB and the .ithmb files its pictures lie in, with
// pixels the caller chooses: for tests, benchmarks and the demo iPod. Every length the writer
// stores is correct; hostile files are made by patching the returned bytes.
namespace artworkdb {

using Rgb = std::array<std::uint8_t, 3>;
// The colour of the picture's pixel at column x, row y.
using PixelSource = std::function<Rgb(int x, int y)>;

// 16-bit pixels of each layout: 5-6-5 little-endian, 5-6-5 big-endian (1013, 2002, 2003) and
// 5-5-5 little-endian (3001 to 3007).
std::uint16_t PackPixel(std::int32_t formatId, Rgb colour);
bool BigEndianFormat(std::int32_t formatId);

// One stored size of a picture. Its slot in the file is `slotWidth` x `slotHeight` pixels
// (0: the picture and its paddings on both sides), the picture placed at the paddings; the
// rest of the slot is `padColour`.
struct SizeSpec {
    std::int32_t formatId = 1028;
    std::string fileName = "F1028_1.ithmb"; // stored as ":F1028_1.ithmb"
    int width = 100;
    int height = 100;
    int horizontalPadding = 0;
    int verticalPadding = 0;
    int slotWidth = 0;
    int slotHeight = 0;
    std::int32_t statedHeight = -1; // the height stored in the record; -1: `height`
    bool utf16Name = true;          // encoding 2, as iTunes writes it; else UTF-8
    PixelSource pixels = [](int, int) { return Rgb{0, 0, 0}; };
    Rgb padColour = {255, 255, 255};
    // >= 0: the record names the slot at this offset of its file, written for another picture,
    // and adds none (for databases of many pictures of few pixels).
    std::int64_t sharedSlotOffset = -1;
};

struct ImageSpec {
    std::uint32_t imageId = 100;
    std::uint64_t songId = 0; // the track's persistent id
    std::vector<SizeSpec> sizes;
};

// Where things landed, for tests that patch bytes.
struct Layout {
    std::vector<std::size_t> imageOffsets;                  // each mhii
    std::vector<std::vector<std::size_t>> storedSizeOffsets; // each mhni of each mhii
};

struct ArtworkFiles {
    std::vector<std::byte> database;                           // ArtworkDB
    std::map<std::string, std::vector<std::byte>> thumbnails;  // .ithmb files by name
    Layout layout;
};

// The images in a mhfd of three sections: the image list, an empty album list and the list
// of the formats used; each stored size's slot is appended to its file.
ArtworkFiles WriteArtwork(const std::vector<ImageSpec>& images);

// Writes the files into `artworkFolder` (a host folder, made when missing).
void SaveArtwork(const ArtworkFiles& files, const std::string& artworkFolder);

} // namespace artworkdb
