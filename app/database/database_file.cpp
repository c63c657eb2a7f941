/*
 * Finds an iPod's database file, loads it, and inflates its body behind the unchanged header when
 * it is a compressed iTunesCDB. Find tries the iPod_Control folder before iTunes_Control, and
 * within each prefers a non-empty iTunesCDB to itunesdb. Read maps the chosen file and expands it
 * only when the file was found as iTunesCDB and IsCompressedDatabase agrees. SurveyDatabase runs
 * that read through ITunesDBReader and keeps only how the reading went.
 */
#include "app/database/database_file.h"

#include "app/database/itunesdb_reader.h"
#include "app/database/section_entry.h"
#include "app/database/zlib_inflater.h"
#include "platform/files.h"

#include <algorithm>
#include <exception>

namespace {

constexpr std::size_t kCompressedFlagOffset = 0xA8;
constexpr std::size_t kInflationRatio = 256;
constexpr std::size_t kLargestInflatedBody = std::size_t{1} << 30;

// Reads the little-endian 32-bit length stored in bytes 4 to 7. A file under 8 bytes gives 0,
// which IsCompressedDatabase treats as not compressed.
std::uint32_t HeaderLength(std::span<const std::byte> file) {
    if (file.size() < 8) {
        return 0;
    }
    return std::to_integer<std::uint32_t>(file[4]) | std::to_integer<std::uint32_t>(file[5]) << 8 |
           std::to_integer<std::uint32_t>(file[6]) << 16 |
           std::to_integer<std::uint32_t>(file[7]) << 24;
}

} // namespace

std::string DatabaseFile::PlainPath(const std::string& driveRoot) {
    return driveRoot + "\\iPod_Control\\iTunes\\itunesdb";
}

std::string DatabaseFile::CompressedPath(const std::string& driveRoot) {
    return driveRoot + "\\iPod_Control\\iTunes\\iTunesCDB";
}

std::optional<DatabaseFile> DatabaseFile::Find(const std::string& driveRoot) {
    if (std::optional<DatabaseFile> found = FindIn(driveRoot, "\\iPod_Control")) {
        return found;
    }
    // iPhone OS 3 and 4 keep the same files in iTunes_Control.
    return FindIn(driveRoot, "\\iTunes_Control");
}

std::optional<DatabaseFile> DatabaseFile::FindIn(const std::string& driveRoot,
                                                 const std::string& controlFolder) {
    const std::string compressed = driveRoot + controlFolder + "\\iTunes\\iTunesCDB";
    // A size lookup that fails counts as 0, so an empty or unsizable iTunesCDB falls through to
    // itunesdb.
    if (platform::files::FileExists(compressed) &&
        platform::files::FindSize(compressed).value_or(0) > 0) {
        return DatabaseFile(compressed, true);
    }
    const std::string plain = driveRoot + controlFolder + "\\iTunes\\itunesdb";
    // itunesdb is taken whatever its size, even when it holds no bytes.
    if (platform::files::FileExists(plain)) {
        return DatabaseFile(plain, false);
    }
    return std::nullopt;
}

platform::files::FileBytes DatabaseFile::Read() const {
    platform::files::FileBytes bytes = platform::files::MapWholeFile(path_);
    if (compressedName_ && IsCompressedDatabase(bytes.Bytes())) {
        return platform::files::FileBytes(ExpandCompressedDatabase(bytes.Bytes()));
    }
    return bytes;
}

DatabaseReading SurveyDatabase(const std::string& driveRoot) {
    const std::optional<DatabaseFile> file = DatabaseFile::Find(driveRoot);
    if (!file) {
        return {DatabaseReading::State::Missing, 0, 0, "there is no database file"};
    }
    platform::files::FileBytes bytes;
    try {
        // A failed read becomes Unreadable, with the exception's text as Problem, instead of
        // propagating to the caller.
        bytes = file->Read();
    } catch (const std::exception& error) {
        return {DatabaseReading::State::Unreadable, 0, 0, error.what()};
    }
    // These are scratch outputs for the reader to fill; only the Reading part of its result is
    // kept.
    SectionEntry table[4];
    std::vector<TSong> songs;
    std::vector<TrackFacts> facts;
    return ITunesDBReader(bytes.Bytes()).ReadDatabase(table, songs, facts).Reading;
}

bool IsCompressedDatabase(std::span<const std::byte> file) {
    const std::uint32_t header = HeaderLength(file);
    // header > 0xA8 keeps the flag byte inside the header, and header <= size keeps it inside the
    // file, so file[0xA8] never reads past the end.
    return header > kCompressedFlagOffset && header <= file.size() &&
           file[kCompressedFlagOffset] == std::byte{1};
}

std::size_t InflatedBodyLimit(std::size_t compressedBodySize) {
    // The check comes before multiplying so the product cannot overflow. A body over 4,194,304
    // bytes (1 GiB / 256) gets the 1 GiB cap, while a 1000-byte body may inflate to 256,000 bytes.
    if (compressedBodySize > kLargestInflatedBody / kInflationRatio) {
        return kLargestInflatedBody;
    }
    return compressedBodySize * kInflationRatio;
}

std::vector<std::byte> ExpandCompressedDatabase(std::span<const std::byte> file) {
    if (!IsCompressedDatabase(file)) {
        return {file.begin(), file.end()};
    }
    const std::size_t header = HeaderLength(file);
    const auto body = file.subspan(header);
    // The header is copied unchanged, and the inflater adds the inflated body after it.
    std::vector<std::byte> database(file.begin(),
                                    file.begin() + static_cast<std::ptrdiff_t>(header));
    ZlibInflater inflater(body, InflatedBodyLimit(body.size()));
    inflater.InflateAll(database);
    return database;
}
