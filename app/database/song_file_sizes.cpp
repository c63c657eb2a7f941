#include "app/database/song_file_sizes.h"

#include "platform/files.h"
#include "platform/text.h"

#include <exception>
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
        pending_ = std::async(std::launch::async, LookUp, driveRoot);
}

SongFileSizes::~SongFileSizes() {
    if (pending_.valid())
        pending_.wait();
}

std::optional<std::uint64_t> SongFileSizes::Find(std::string_view location) {
    if (pending_.valid()) {
        try {
            folders_ = pending_.get();
        } catch (const std::exception&) {
            // Every song is then looked up on its own.
        }
    }
    if (!location.starts_with(MusicLocation))
        return std::nullopt;
    location.remove_prefix(MusicLocation.size());
    const std::size_t colon = location.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto folder = folders_.find(location.substr(0, colon));
    if (folder == folders_.end())
        return std::nullopt;
    const auto file = folder->second.find(location.substr(colon + 1));
    if (file == folder->second.end())
        return std::nullopt;
    return file->second;
}

std::optional<std::uint64_t> SongFileSizes::Find(std::u16string_view location) {
    location_.clear();
    platform::text::AppendAnsi(location_, location);
    return Find(std::string_view(location_));
}

SongFileSizes::Folders SongFileSizes::LookUp(const std::string& driveRoot) {
    Folders folders;
    const std::string music = driveRoot + std::string(MusicFolder);
    for (platform::files::FolderEntry& folder : platform::files::ListFolder(music)) {
        if (!folder.folder || !PlainName(folder.name))
            continue;
        std::vector<platform::files::FolderEntry> listed =
            platform::files::ListFolder(music + "\\" + folder.name);
        Files& files = folders[std::move(folder.name)];
        files.reserve(listed.size());
        for (platform::files::FolderEntry& file : listed) {
            if (PlainName(file.name))
                files.emplace(std::move(file.name), file.size);
        }
    }
    return folders;
}
