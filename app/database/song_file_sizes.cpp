#include "app/database/song_file_sizes.h"

#include "app/database/size_text.h"
#include "platform/files.h"
#include "platform/text.h"

#include <exception>
#include <functional>
#include <vector>

namespace {

constexpr std::string_view MusicFolder = "\\iPod_Control\\Music";
constexpr std::string_view MusicLocation = ":iPod_Control:Music:";

// A name that a location spells the same way: no separator of either kind in it.
bool PlainName(std::string_view name) {
    return name.find_first_of(":\\/") == std::string_view::npos;
}

} // namespace

SongFileSizes::SongFileSizes(const std::string& driveRoot) {
    if (!driveRoot.empty())
        pending_ = std::async(std::launch::async, LookUp, driveRoot, std::cref(stop_));
}

SongFileSizes::~SongFileSizes() {
    stop_ = true;
    if (pending_.valid())
        pending_.wait();
}

std::optional<std::uint64_t> SongFileSizes::Find(std::string_view location) {
    const SongFile* file = Locate(location);
    return file ? std::optional<std::uint64_t>(file->Size) : std::nullopt;
}

const SongFileSizes::SongFile* SongFileSizes::FindFile(std::u16string_view location) {
    // One buffer per thread for every location it converts.
    thread_local std::string converted;
    converted.clear();
    platform::text::AppendAnsi(converted, location);
    return Locate(converted);
}

void SongFileSizes::AwaitLookups() {
    if (pending_.valid()) {
        try {
            folders_ = pending_.get();
        } catch (const std::exception&) {
            // Every song is then looked up on its own.
        }
    }
}

const SongFileSizes::SongFile* SongFileSizes::Locate(std::string_view location) {
    AwaitLookups();
    if (!location.starts_with(MusicLocation))
        return nullptr;
    location.remove_prefix(MusicLocation.size());
    const std::size_t colon = location.find(':');
    if (colon == std::string_view::npos)
        return nullptr;
    const auto folder = folders_.find(location.substr(0, colon));
    if (folder == folders_.end())
        return nullptr;
    const auto file = folder->second.find(location.substr(colon + 1));
    return file == folder->second.end() ? nullptr : &file->second;
}

SongFileSizes::Folders SongFileSizes::LookUp(const std::string& driveRoot,
                                             const std::atomic<bool>& stop) {
    Folders folders;
    const std::string music = driveRoot + std::string(MusicFolder);
    for (platform::files::FolderEntry& folder : platform::files::ListFolder(music)) {
        if (stop)
            break;
        if (!folder.folder || !PlainName(folder.name))
            continue;
        std::vector<platform::files::FolderEntry> listed =
            platform::files::ListFolder(music + "\\" + folder.name);
        Files& files = folders[std::move(folder.name)];
        files.reserve(listed.size());
        for (platform::files::FolderEntry& file : listed) {
            if (PlainName(file.name))
                files.emplace(
                    std::move(file.name),
                    SongFile{file.size, platform::text::AnsiToWide(SizeTextOf(file.size))});
        }
    }
    return folders;
}
