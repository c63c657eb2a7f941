// The artwork database reader on any file: nothing read outside it, no more pictures than its
// bytes can hold, the same pictures on every reading, names that stay inside the Artwork folder,
// and from the drive only pictures whose .ithmb file holds them, each decoded to its own size.
#include "app/artwork/artwork_db_reader.h"
#include "app/artwork/artwork_files.h"
#include "app/artwork/ithmb_pixels.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_drive.h"

#include <span>
#include <string>
#include <vector>

namespace {

// The smallest picture item the reader takes and the smallest stored size with its file name.
constexpr std::size_t kSmallestImage = 28;
constexpr std::size_t kSmallestStoredSize = 36 + 12;
// The one .ithmb file on the scratch drive: every seed's pictures lie in it.
constexpr std::size_t kThumbnailBytes = 16 * 1024;

bool NameStaysInside(const std::string& name) {
    if (name.empty() || name.front() == '\\' || name.back() == '\\' ||
        name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('\\', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
    const std::vector<ArtworkImage> images = ArtworkDBReader(file).ReadImages();
    FUZZ_CHECK(images.size() <= size / kSmallestImage);
    std::size_t sizes = 0;
    for (const ArtworkImage& image : images) {
        FUZZ_CHECK(!image.Sizes.empty());
        sizes += image.Sizes.size();
        for (const StoredPicture& stored : image.Sizes)
            FUZZ_CHECK(NameStaysInside(stored.File));
    }
    FUZZ_CHECK(sizes <= size / kSmallestStoredSize);
    FUZZ_CHECK(ArtworkDBReader(file).ReadImages() == images);

    const fuzz::ScratchDrive& drive = fuzz::ScratchDrive::Get();
    drive.Write("iPod_Control/Artwork/ArtworkDB",
                std::string_view(reinterpret_cast<const char*>(data), size));
    std::string thumbnails(kThumbnailBytes, '\0');
    for (std::size_t i = 0; i < thumbnails.size(); ++i)
        thumbnails[i] = static_cast<char>(i * 7);
    drive.Write("iPod_Control/Artwork/F1028_1.ithmb", thumbnails);

    ArtworkFiles files("e:");
    const std::vector<ArtworkImage> held = files.ReadImages();
    FUZZ_CHECK(held.size() <= images.size());
    for (const ArtworkImage& image : held) {
        for (const StoredPicture& stored : image.Sizes) {
            FUZZ_CHECK(std::uint64_t{stored.Offset} + stored.ByteSize <= kThumbnailBytes);
            const std::optional<SlotGeometry> geometry = GeometryOf(stored);
            FUZZ_CHECK(geometry.has_value());
            FUZZ_CHECK(geometry->Left + geometry->Width <= geometry->Stride);
            FUZZ_CHECK(geometry->Top + geometry->Height <= geometry->Rows);
            const std::optional<RgbPicture> picture = files.Decode(stored);
            FUZZ_CHECK(picture.has_value());
            FUZZ_CHECK(picture->Width == geometry->Width && picture->Height == geometry->Height);
            FUZZ_CHECK(picture->Pixels.size() == static_cast<std::size_t>(picture->Width) *
                                                     static_cast<std::size_t>(picture->Height) * 3);
        }
    }
    return 0;
}
