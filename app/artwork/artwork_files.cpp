/*
 * Reads an iPod's artwork database into lists of pictures and decodes single stored sizes into RGB
 * pixels. ReadImages parses the whole database in memory with ArtworkDBReader, then keeps only the
 * stored sizes that Holds accepts. Holds and Decode share FileOf's cache of descriptors, which are
 * opened once per file name and closed by the destructor. Decode reads one slot into the reused
 * slot_ buffer and then hands it to DecodeSlot.
 */
#include "app/artwork/artwork_files.h"

#include "app/artwork/artwork_db_reader.h"
#include "app/artwork/ithmb_pixels.h"
#include "platform/drives.h"
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// Entries whose open failed stay in files_ with fd -1, so they are skipped here.
ArtworkFiles::~ArtworkFiles() {
    for (const auto& [name, file] : files_) {
        if (file.fd >= 0)
            close(file.fd);
    }
}

std::string ArtworkFiles::DatabasePath(const std::string& driveRoot) {
    return driveRoot + "\\iPod_Control\\Artwork\\ArtworkDB";
}

std::vector<ArtworkImage> ArtworkFiles::ReadImages() {
    const std::string path = DatabasePath(driveRoot_);
    // A drive with no ArtworkDB yields no pictures rather than an error.
    if (!platform::files::FileExists(path))
        return {};
    const std::vector<std::byte> database = platform::files::ReadWholeFile(path);
    std::vector<ArtworkImage> images = ArtworkDBReader(database).ReadImages();
    for (ArtworkImage& image : images) {
        // Sizes are filtered first, so the erase below also drops images whose every size was
        // rejected here.
        std::erase_if(image.Sizes, [&](const StoredPicture& size) { return !Holds(size); });
    }
    std::erase_if(images, [](const ArtworkImage& image) { return image.Sizes.empty(); });
    return images;
}

const ArtworkFiles::OpenFile* ArtworkFiles::FileOf(const std::string& name) {
    auto found = files_.find(name);
    // A failed open is cached too, with fd -1, so a missing or unusable file is tried only once
    // for the life of this object.
    if (found == files_.end()) {
        OpenFile file;
        const auto host =
            platform::Drives().ToHostPath(driveRoot_ + "\\iPod_Control\\Artwork\\" + name);
        if (host) {
            // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; O_CLOEXEC keeps the
            // descriptor out of child processes.
            file.fd = open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            struct stat status {};
            // Only regular files are kept, so a directory or device at that path counts as
            // missing.
            if (file.fd >= 0 && (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))) {
                close(file.fd);
                file.fd = -1;
            }
            // The size from fstat is what Holds bounds each slot against.
            file.size = file.fd >= 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
        }
        found = files_.emplace(name, file).first;
    }
    return found->second.fd >= 0 ? &found->second : nullptr;
}

// The sum is taken in 64 bits so it cannot wrap: Offset 0xFFFFFF00 plus ByteSize 0x200 gives
// 0x100000100, not 0x100. An empty slot, or a size with no usable geometry, is refused.
bool ArtworkFiles::Holds(const StoredPicture& picture) {
    const OpenFile* file = FileOf(picture.File);
    return file && picture.ByteSize > 0 &&
           std::uint64_t{picture.Offset} + picture.ByteSize <= file->size &&
           GeometryOf(picture).has_value();
}

std::optional<RgbPicture> ArtworkFiles::Decode(const StoredPicture& picture) {
    if (!Holds(picture))
        return std::nullopt;
    const OpenFile* file = FileOf(picture.File);
    // slot_ is reused between calls, so repeated decodes do not allocate a new buffer each time.
    slot_.resize(picture.ByteSize);
    std::size_t done = 0;
    while (done < slot_.size()) {
        const ssize_t read = pread(file->fd, slot_.data() + done, slot_.size() - done,
                                   static_cast<off_t>(picture.Offset + done));
        // A read interrupted by a signal is retried; a short read continues from where it stopped.
        if (read < 0 && errno == EINTR)
            continue;
        // Zero means end of file before the slot was full, and a negative value is a read error;
        // either gives nullopt.
        if (read <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(read);
    }
    return DecodeSlot(slot_, picture);
}

const StoredPicture* LargestStoredSize(const std::vector<StoredPicture>& sizes) {
    const StoredPicture* largest = nullptr;
    // Starting at -1 means a size without geometry, counted as 0 pixels, is still returned when no
    // size has geometry. The strict > keeps the first of equal sizes, so 140x140 and 140x140
    // return the first.
    std::int64_t largestPixels = -1;
    for (const StoredPicture& size : sizes) {
        const auto geometry = GeometryOf(size);
        const std::int64_t pixels =
            geometry ? std::int64_t{geometry->Width} * geometry->Height : 0;
        if (pixels > largestPixels) {
            largest = &size;
            largestPixels = pixels;
        }
    }
    return largest;
}
