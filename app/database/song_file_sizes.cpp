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

SongFileSizes::SongFileSizes(const std::string& driveRoot)
    : music_(driveRoot + std::string(MusicFolder)) {
    if (!driveRoot.empty())
        pending_ = std::async(std::launch::async, &SongFileSizes::LookUp, this);
}

SongFileSizes::~SongFileSizes() {
    stop_ = true;
    if (pending_.valid())
        pending_.wait();
}

std::optional<std::uint64_t> SongFileSizes::Find(std::string_view location) {
    const FolderFile* file = Locate(location);
    return file ? std::optional<std::uint64_t>(file->Size) : std::nullopt;
}

const FolderFile* SongFileSizes::FindFile(std::u16string_view location) {
    // One buffer per thread for every location it converts.
    thread_local std::string converted;
    converted.clear();
    platform::text::AppendAnsi(converted, location);
    return Locate(converted);
}

void SongFileSizes::AwaitLookups() {
    if (!pending_.valid())
        return;
    // Every song not found is looked up on its own, whatever stopped the lookups.
    try {
        // Waiting idle would leave a core unused while folders are still to be read.
        listed_.wait(false, std::memory_order_acquire);
        TakeFolders();
    } catch (const std::exception&) {
    }
    try {
        pending_.get();
    } catch (const std::exception&) {
    }
    try {
        folders_.reserve(folderNames_.size());
        for (std::size_t i = 0; i < folderNames_.size(); ++i)
            folders_.emplace(std::move(folderNames_[i]), std::move(folderFiles_[i]));
    } catch (const std::exception&) {
    }
}

const FolderFile* SongFileSizes::Locate(std::string_view location) {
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
    return folder->second.Find(location.substr(colon + 1));
}

void SongFileSizes::LookUp() {
    try {
        for (platform::files::FolderEntry& folder : platform::files::ListFolder(music_)) {
            if (folder.folder && PlainName(folder.name))
                folderNames_.push_back(std::move(folder.name));
        }
        folderFiles_.resize(folderNames_.size());
    } catch (const std::exception&) {
        folderNames_.clear();
        folderFiles_.clear();
    }
    // Set whatever happened: a caller may be waiting for it.
    listed_.store(true, std::memory_order_release);
    listed_.notify_all();
    TakeFolders();
}

void SongFileSizes::TakeFolders() {
    for (std::size_t i = nextFolder_++; i < folderNames_.size() && !stop_; i = nextFolder_++) {
        std::vector<platform::files::FolderEntry> listed =
            platform::files::ListFolder(music_ + "\\" + folderNames_[i]);
        // Filled apart and moved in whole: neighbouring folders' tables share cache lines, and two
        // threads writing to them at once would keep taking those lines from each other.
        FolderFileTable files(listed.size());
        for (platform::files::FolderEntry& file : listed) {
            if (PlainName(file.name))
                files.Add(std::move(file.name),
                          {file.size, platform::text::AnsiToWide(SizeTextOf(file.size))});
        }
        folderFiles_[i] = std::move(files);
    }
}
