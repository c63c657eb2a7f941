#include "app/database/song_file_sizes.h"

#include "app/database/size_text.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view MusicFolder = "\\iPod_Control\\Music";
constexpr std::string_view MusicLocation = ":iPod_Control:Music:";

// A name that a location spells the same way: no separator of either kind in it. One pass over
// the name, where find_first_of would search the separators once for each of its characters.
bool PlainName(std::string_view name) {
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == ':' || c == '\\' || c == '/'; });
}

// Runs `first` here and `second` on a thread of its own, or both here when no thread can be had.
template <typename First, typename Second>
void SideBySide(const First& first, const Second& second) {
    std::future<void> other;
    try {
        other = std::async(std::launch::async, std::cref(second));
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    first();
    other.get();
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
        folderAt_.reserve(folderNames_.size());
        for (std::size_t i = 0; i < folderNames_.size(); ++i)
            folderAt_.emplace(std::move(folderNames_[i]), i);
    } catch (const std::exception&) {
        folderAt_.clear();
    }
}

std::vector<const FolderFile*>
SongFileSizes::FindFiles(std::size_t count,
                         const std::function<std::u16string_view(std::size_t)>& locationAt) {
    AwaitLookups();
    struct Wanted {
        std::size_t index;
        std::string name;
    };
    using ByFolder = std::vector<std::vector<Wanted>>;
    // Each location's folder and name, the locations of each folder in a list of their own.
    const auto placeAll = [this, &locationAt](std::size_t begin, std::size_t end) {
        ByFolder byFolder(folderFiles_.size());
        std::string converted;
        for (std::size_t i = begin; i < end; ++i) {
            converted.clear();
            platform::text::AppendAnsi(converted, locationAt(i));
            if (const std::optional<Place> place = PlaceOf(converted))
                byFolder[place->folder].push_back({i, std::string(place->name)});
        }
        return byFolder;
    };
    std::vector<const FolderFile*> files(count, nullptr);
    const auto find = [this, &files](const ByFolder& byFolder, std::size_t begin, std::size_t end) {
        for (std::size_t folder = begin; folder < end; ++folder) {
            for (const Wanted& wanted : byFolder[folder])
                files[wanted.index] = folderFiles_[folder].Find(wanted.name);
        }
    };
    const std::size_t folders = folderFiles_.size();
    constexpr std::size_t LocationsForTwoThreads = 4000;
    if (count < LocationsForTwoThreads) {
        find(placeAll(0, count), 0, folders);
        return files;
    }
    // A large catalogue's second half goes to a thread of its own, in each step.
    ByFolder first;
    ByFolder second;
    SideBySide([&] { first = placeAll(0, count / 2); },
               [&] { second = placeAll(count / 2, count); });
    SideBySide(
        [&] {
            find(first, 0, folders / 2);
            find(second, 0, folders / 2);
        },
        [&] {
            find(first, folders / 2, folders);
            find(second, folders / 2, folders);
        });
    return files;
}

const FolderFile* SongFileSizes::Locate(std::string_view location) {
    AwaitLookups();
    const std::optional<Place> place = PlaceOf(location);
    return place ? folderFiles_[place->folder].Find(place->name) : nullptr;
}

std::optional<SongFileSizes::Place> SongFileSizes::PlaceOf(std::string_view location) const {
    if (!location.starts_with(MusicLocation))
        return std::nullopt;
    location.remove_prefix(MusicLocation.size());
    const std::size_t colon = location.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto folder = folderAt_.find(location.substr(0, colon));
    if (folder == folderAt_.end())
        return std::nullopt;
    return Place{folder->second, location.substr(colon + 1)};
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
