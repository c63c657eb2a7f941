#pragma once

#include "app/database/database_reading.h"
#include "platform/file_bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The file that holds an iPod's music database. Newer iPod nanos keep it compressed in
// iTunesCDB and leave iTunesDB empty or absent; every other iPod keeps it in iTunesDB.
class DatabaseFile {
public:
    // iTunesCDB when that file exists and is not empty, else iTunesDB; nullopt when neither
    // exists. Names match without regard to case, as every path does. Looked for in
    // iPod_Control\iTunes, then in iTunes_Control\iTunes (iPhone OS 3 and 4).
    static std::optional<DatabaseFile> Find(const std::string& driveRoot);
    static std::string PlainPath(const std::string& driveRoot);      // ...\iTunes\itunesdb
    static std::string CompressedPath(const std::string& driveRoot); // ...\iTunes\iTunesCDB

    const std::string& Path() const { return path_; }

    // The database as the reader walks it: the file's bytes (held unchanged while they live, see
    // MapWholeFile), with the body inflated when an iTunesCDB says it is compressed. Raises
    // platform::OsError: "Cannot open file %s", and "Stream read error" for a short read or a
    // body that does not inflate.
    platform::files::FileBytes Read() const;

private:
    static std::optional<DatabaseFile> FindIn(const std::string& driveRoot,
                                              const std::string& controlFolder);
    DatabaseFile(std::string path, bool compressedName)
        : path_(std::move(path)), compressedName_(compressedName) {}

    std::string path_;
    bool compressedName_; // an iTunesCDB, whose body may be compressed
};

// How a reading of the database of `driveRoot` goes, as the catalogue would read it, without
// keeping its songs or looking up their files: missing, empty, unreadable (with the error's
// message when the file cannot be read), damaged or whole.
DatabaseReading SurveyDatabase(const std::string& driveRoot);

// Whether a database file's header marks its body as compressed: a header of at least 0xA9
// bytes, inside the file, whose byte 0xA8 is 1.
bool IsCompressedDatabase(std::span<const std::byte> file);
// The header followed by its inflated body (a file whose header does not say compressed is
// returned as it is). An inflated body larger than 256 times the compressed one, or than 1 GiB,
// is refused with "Stream read error", as is a corrupt or truncated one.
std::vector<std::byte> ExpandCompressedDatabase(std::span<const std::byte> file);
// How many bytes the body of a compressed file of `compressedBodySize` bytes may inflate to.
std::size_t InflatedBodyLimit(std::size_t compressedBodySize);
