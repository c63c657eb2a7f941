// The shuffle track-list reader on any file: the same tracks on every reading, never more than
// the file has room for, each read back the same once written again; and the catalogue of a
// shuffle whose only list is the file is built without error.
#include "app/database/iPodcomponent.h"
#include "app/database/itunessd_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_drive.h"
#include "platform/text.h"
#include "tools/itunessd_writer.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The smallest track either format holds: a newer record as far as the reader reads it.
constexpr std::size_t kSmallestTrack = 336;
constexpr std::size_t kLongestPath = 261; // UTF-16 units of an older entry

bool IsNewFormat(std::span<const std::byte> file) {
    return file.size() >= 4 &&
           std::string_view(reinterpret_cast<const char*>(file.data()), 4) == "bdhs";
}

// The entries as the writer takes them; nullopt when a path would not survive the trip (text
// that is no valid Unicode, or longer than the format holds).
std::optional<std::vector<itunessd::TrackSpec>> AsTracks(const std::vector<ShuffleEntry>& entries,
                                                         bool newFormat) {
    std::vector<itunessd::TrackSpec> tracks;
    for (const ShuffleEntry& entry : entries) {
        std::string path = platform::text::WideToAnsi(entry.Path);
        if (platform::text::AnsiToWide(path) != entry.Path || path.find('\0') != std::string::npos)
            return std::nullopt;
        if (newFormat ? path.size() >= 256 : entry.Path.size() > kLongestPath)
            return std::nullopt;
        tracks.push_back({std::move(path), entry.PersistentId});
    }
    return tracks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
    const std::vector<ShuffleEntry> entries = ReadITunesSD(file);
    FUZZ_CHECK(ReadITunesSD(file) == entries);
    FUZZ_CHECK(entries.size() * kSmallestTrack <= size);
    const bool newFormat = IsNewFormat(file);
    for (const ShuffleEntry& entry : entries) {
        FUZZ_CHECK(entry.Path.size() <= kLongestPath);
        FUZZ_CHECK(newFormat || entry.PersistentId == 0);
    }

    if (const auto tracks = AsTracks(entries, newFormat)) {
        const std::vector<std::byte> written =
            newFormat ? itunessd::WriteNewITunesSD(*tracks) : itunessd::WriteOldITunesSD(*tracks);
        FUZZ_CHECK(ReadITunesSD(written) == entries);
    }

    // A shuffle whose only list is this file: its songs are those of its entries that name
    // audio files, and the scratch drive has no file but the list itself, which an entry may
    // name and which may look like audio.
    const fuzz::ScratchDrive& drive = fuzz::ScratchDrive::Get();
    drive.Remove("iPod_Control/iTunes/iTunesDB");
    drive.Write("iPod_Control/iTunes/iTunesSD",
                std::string_view(reinterpret_cast<const char*>(data), size));
    TiPod pod;
    pod.DriveRoot = "e:";
    pod.LoadDatabase();
    FUZZ_CHECK(pod.Songs.size() <= 1 && pod.Facts.size() == pod.Songs.size() &&
               pod.GetSongCount() == static_cast<std::int32_t>(pod.Songs.size()));
    return 0;
}
