/*
 * Builds M3U8 playlists from a copy job's results. CopiedEntries takes, in playlist order, each
 * song that has a file at the destination (the job's target or, for a copy of only new songs, the
 * library's record), makes its path relative to the folder with PathBelow, and PlaylistText
 * renders the entries. PlaylistWriter::Write stores the text under a safe name and remembers the
 * case-folded host paths it wrote, so later playlists of the same job never replace earlier ones.
 */
#include "app/output/playlist_export.h"

#include "app/copy/copy_job.h"
#include "app/copy/copy_thread.h"
#include "app/database/iPodcomponent.h"
#include "app/output/destination_library.h"
#include "app/output/output_naming.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <unordered_map>

namespace {

// A text on one line of the playlist.
std::string OneLine(std::string text) {
    // Without this, a line break inside a title would start a new line that a player reads as a
    // path.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// The same file for a file system that ignores letter case, as the copy worker compares them.
std::string FileKey(const std::string& path) {
    // A path on no drive is folded as it stands, so the key still exists when the host lookup
    // fails.
    return platform::text::FoldCase(platform::Drives().ToHostPath(path).value_or(path));
}

} // namespace

std::string PlaylistText(const std::vector<PlaylistEntry>& entries) {
    std::string text = "#EXTM3U\n";
    for (const PlaylistEntry& entry : entries) {
        // Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2; zero or a negative
        // length gives -1.
        const std::int32_t seconds = entry.LengthMs > 0 ? (entry.LengthMs + 500) / 1000 : -1;
        text += "#EXTINF:" + std::to_string(seconds) + ",";
        if (!entry.Artist.empty())
            text += OneLine(entry.Artist) + " - ";
        text += OneLine(entry.Title) + "\n";
        text += OneLine(entry.Path) + "\n";
    }
    return text;
}

std::vector<PlaylistEntry> CopiedEntries(const TiPod& pod, const Playlist& playlist,
                                         const CopyJob& job, std::string_view folder,
                                         const DestinationLibrary* library) {
    std::unordered_map<std::size_t, std::size_t> entryOfSong;
    for (std::size_t entry = 0; entry < job.Songs.size(); ++entry)
        entryOfSong.try_emplace(job.Songs[entry], entry);
    std::vector<PlaylistEntry> entries;
    for (const std::size_t song : playlist.Songs) {
        std::optional<std::string> file;
        const auto entry = entryOfSong.find(song);
        // The bound check skips entries the job holds no result for yet.
        if (entry != entryOfSong.end() && entry->second < job.Results.size()) {
            const CopyOutcome outcome = job.Results[entry->second].Outcome;
            if (outcome == CopyOutcome::Copied || (library && outcome == CopyOutcome::AlreadyHeld))
                file = job.Targets[entry->second];
        }
        // Otherwise the library's record supplies a copy that an earlier job made.
        if (!file && library)
            file = library->RecordedCopy(pod, song);
        if (!file)
            continue;
        entries.push_back(
            {pod.FactsAt(song).LengthMs, platform::text::WideToAnsi(pod.Songs[song].Artist),
             platform::text::WideToAnsi(pod.Songs[song].Title), PathBelow(folder, *file)});
    }
    return entries;
}

std::string PathBelow(std::string_view folder, std::string_view target) {
    // Drops the folder and the separator after it: folder "E:\Out" and target
    // "E:\Out\Artist\Song.mp3" give "Artist/Song.mp3"; a target no longer than the folder gives an
    // empty path.
    std::string below(target.substr(std::min(target.size(), folder.size() + 1)));
    std::replace(below.begin(), below.end(), '\\', '/');
    return below;
}

std::string PlaylistWriter::Write(std::string_view name,
                                  const std::vector<PlaylistEntry>& entries) {
    // A playlist without a name would be a hidden file.
    std::string path = folder_ + "\\" + SafeFileName(name.empty() ? "Playlist" : name, ".m3u8");
    // A file this writer already wrote is never replaced, so two playlists whose safe names match
    // both survive, the second under a numbered name.
    if (platform::files::FileExists(path) && (!overwrite_ || written_.contains(FileKey(path)))) {
        const std::optional<std::string> numbered = TCopyThread::CreateNewOutputPathName(path);
        if (!numbered)
            throw platform::OsError("No free numbered name for " + path);
        path = *numbered;
    }
    platform::files::WriteFileAtomically(path, PlaylistText(entries));
    // Recorded only after the write succeeds, so a failed write does not block a later overwrite.
    written_.insert(FileKey(path));
    return path;
}
