#include "app/database/song_file_sizes.h"

#include "platform/files.h"
#include "platform/text.h"

#include <exception>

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
            sizes_ = pending_.get();
        } catch (const std::exception&) {
            // Every song is then looked up on its own.
        }
    }
    const auto found = sizes_.find(location);
    if (found == sizes_.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::uint64_t> SongFileSizes::Find(std::u16string_view location) {
    location_.clear();
    platform::text::AppendAnsi(location_, location);
    return Find(std::string_view(location_));
}

SongFileSizes::Sizes SongFileSizes::LookUp(const std::string& driveRoot) {
    Sizes sizes;
    const std::string music = driveRoot + std::string(MusicFolder);
    for (const platform::files::FolderEntry& folder : platform::files::ListFolder(music)) {
        if (!folder.folder || !PlainName(folder.name))
            continue;
        const std::string prefix = std::string(MusicLocation) + folder.name + ":";
        for (platform::files::FolderEntry& file :
             platform::files::ListFolder(music + "\\" + folder.name)) {
            if (PlainName(file.name))
                sizes.emplace(prefix + file.name, file.size);
        }
    }
    return sizes;
}
