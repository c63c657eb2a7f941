/*
 * Finds the songs an iPod shuffle's iTunesSD lists that its iTunesDB lacks. TrackPersistentIds
 * walks the mhlt track list of an in-memory iTunesDB with bounds-checked reads and collects each
 * mhit's 64-bit persistent id. ShuffleSongsBeyond then reads iTunesSD and passes over entries
 * whose id, or whose case- and form-folded path, is already known. It resolves each remaining path
 * on the drive and scans that file into a song. The set of paths grows as entries are met, so a
 * path listed twice yields one song at most.
 */
#include "app/database/shuffle_songs.h"

#include "app/database/itunessd_reader.h"
#include "app/database/size_text.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/name_forms.h"
#include "platform/text.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {

// A shuffle holds a few thousand songs at most, at 558 bytes an entry.
constexpr std::uint64_t kLargestShuffleList = 16 * 1024 * 1024;

// The id is stored as a low 32-bit half followed by a high half, so the header must reach 112 + 8
// = 120 bytes.
constexpr std::int64_t kTrackItemIdOffset = 112;

// Bytes are read from the fourth down to the first, so 01 00 00 00 gives 1. The result is
// sign-extended, so a stored 0xFFFFFFFF becomes −1, which the length checks reject. The caller
// must test the range with Holds first.
std::int64_t Int32At(std::span<const std::byte> bytes, std::int64_t at) {
    std::uint32_t value = 0;
    for (std::int64_t i = 3; i >= 0; --i)
        value =
            value << 8 | std::to_integer<std::uint32_t>(bytes[static_cast<std::size_t>(at + i)]);
    return static_cast<std::int32_t>(value);
}

bool Holds(std::span<const std::byte> bytes, std::int64_t at, std::int64_t length) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    // Writing `length <= size - at`, with `at <= size` tested first, avoids computing `at +
    // length`, which could overflow.
    return at >= 0 && length >= 0 && at <= size && length <= size - at;
}

bool TagAt(std::span<const std::byte> bytes, std::int64_t at, std::string_view tag) {
    if (!Holds(bytes, at, 4))
        return false;
    return std::equal(tag.begin(), tag.end(), bytes.begin() + at,
                      [](char c, std::byte b) { return static_cast<std::byte>(c) == b; });
}

// ":iPod_Control:Music:F00:A.mp3" for "/iPod_Control/Music/F00/A.mp3" (or one without the
// leading separator).
std::u16string ColonForm(std::u16string path) {
    std::replace(path.begin(), path.end(), u'/', u':');
    if (path.empty() || path.front() != u':')
        path.insert(path.begin(), u':');
    return path;
}

// Paths match as the drive's names do: in any case and either normalisation form.
std::string PathKey(const std::u16string& location) {
    return platform::text::NameMatchKey(platform::text::WideToAnsi(location));
}

} // namespace

std::string ShuffleListPath(const std::string& driveRoot) {
    return driveRoot + "\\iPod_Control\\iTunes\\iTunesSD";
}

std::vector<std::uint64_t> TrackPersistentIds(std::span<const std::byte> database,
                                              const SectionEntry& trackSection) {
    std::vector<std::uint64_t> ids;
    // The track list begins right after the section's header.
    const std::int64_t list = std::int64_t{trackSection.Start} + trackSection.HeaderLength;
    // The 12 bytes cover the tag, the header length at offset 4 and the item count at offset 8.
    if (!TagAt(database, list, "mhlt") || !Holds(database, list, 12))
        return ids;
    const std::int64_t count = Int32At(database, list + 8);
    std::int64_t item = list + Int32At(database, list + 4);
    // The walk also ends at the first non-mhit tag or item that runs past the buffer, keeping the
    // ids found so far.
    for (std::int64_t i = 0;
         i < count && TagAt(database, item, "mhit") && Holds(database, item, 12); ++i) {
        const std::int64_t headerLength = Int32At(database, item + 4);
        const std::int64_t totalLength = Int32At(database, item + 8);
        if (headerLength >= kTrackItemIdOffset + 8 && Holds(database, item, headerLength)) {
            const auto low =
                static_cast<std::uint32_t>(Int32At(database, item + kTrackItemIdOffset));
            const auto high =
                static_cast<std::uint32_t>(Int32At(database, item + kTrackItemIdOffset + 4));
            ids.push_back(std::uint64_t{high} << 32 | low);
        }
        // A total length below 12, including 0 or a negative read, would not step past the fields
        // just read, so the walk stops instead.
        if (totalLength < 12)
            break;
        item += totalLength;
    }
    return ids;
}

std::vector<ScannedSong> ShuffleSongsBeyond(const std::string& driveRoot,
                                            const std::vector<TSong>& songs,
                                            const std::vector<std::uint64_t>& databaseIds) {
    std::vector<ScannedSong> added;
    const std::string listPath = ShuffleListPath(driveRoot);
    // An unknown size counts as 0, so it does not stop the read.
    if (!platform::files::FileExists(listPath) ||
        platform::files::FindSize(listPath).value_or(0) > kLargestShuffleList)
        return added;
    const std::vector<ShuffleEntry> entries =
        ReadITunesSD(platform::files::ReadWholeFile(listPath));

    const std::unordered_set<std::uint64_t> ids(databaseIds.begin(), databaseIds.end());
    std::unordered_set<std::string> locations;
    for (const TSong& song : songs)
        locations.insert(PathKey(song.Location));
    for (const ShuffleEntry& entry : entries) {
        // An id of 0 is never looked up, so such an entry is judged by its path alone.
        if (entry.PersistentId != 0 && ids.contains(entry.PersistentId))
            continue;
        std::u16string location = ColonForm(entry.Path);
        // The path key is added before the file is checked, so a later entry with the same path is
        // passed over even when this one's file turns out to be missing.
        if (!locations.insert(PathKey(location)).second)
            continue;
        std::string windowsPath = platform::text::WideToAnsi(location);
        // ":iPod_Control:Music:F00:A.mp3" becomes "\iPod_Control\Music\F00\A.mp3" after the drive
        // root.
        std::replace(windowsPath.begin(), windowsPath.end(), ':', '\\');
        const std::optional<platform::HostEntry> file =
            platform::Drives().Resolve(driveRoot + windowsPath);
        if (!file || !file->exists || file->folder)
            continue;
        std::optional<ScannedSong> song = ReadSongFile(file->path);
        if (!song)
            continue;
        // ReadSongFile fills in neither the location nor the size text, so both are set here.
        song->Song.Location = std::move(location);
        song->Song.SizeText = platform::text::AnsiToWide(SizeTextOf(file->size));
        added.push_back(std::move(*song));
    }
    return added;
}
