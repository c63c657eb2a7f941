#pragma once

#include "app/artwork/rgb_picture.h"
#include "app/artwork/stored_picture.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The artwork files of one iPod: its ArtworkDB and the .ithmb files the pictures lie in. Each
// .ithmb file is opened once and kept open while this object lives.
class ArtworkFiles {
public:
    explicit ArtworkFiles(std::string driveRoot) : driveRoot_(std::move(driveRoot)) {}
    ~ArtworkFiles();
    ArtworkFiles(const ArtworkFiles&) = delete;
    ArtworkFiles& operator=(const ArtworkFiles&) = delete;

    // DriveRoot\iPod_Control\Artwork\ArtworkDB.
    static std::string DatabasePath(const std::string& driveRoot);

    // The pictures of the iPod's ArtworkDB with the stored sizes whose .ithmb file holds their
    // whole slot; none when there is no ArtworkDB. Raises platform::OsError when it cannot be
    // read.
    std::vector<ArtworkImage> ReadImages();

    // Whether the stored size's .ithmb file exists and holds the whole slot.
    bool Holds(const StoredPicture& picture);
    // The stored size's picture, read from its slot; nullopt when the file does not hold it or
    // cannot be read.
    std::optional<RgbPicture> Decode(const StoredPicture& picture);

private:
    struct OpenFile {
        int fd = -1;
        std::uint64_t size = 0;
    };
    // The open file, or nullptr when it does not exist or cannot be opened.
    const OpenFile* FileOf(const std::string& name);

    std::string driveRoot_;
    std::map<std::string, OpenFile> files_; // by name; a failed one is kept with fd -1
    std::vector<std::byte> slot_;
};

// Of the stored sizes, the one of most pixels (the first of equal ones); nullptr for none.
const StoredPicture* LargestStoredSize(const std::vector<StoredPicture>& sizes);
