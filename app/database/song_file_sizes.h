#pragma once

#include "app/database/folder_file_table.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The sizes of the files in the folders of an iPod's Music folder, looked up on a thread of its
// own from the moment the object is made, so that they come while the database is walked. The
// folders are taken in the order the Music folder lists them, each read once and its files looked
// up in the order it lists them, which on a real iPod (cold, over USB) reads each folder from the
// device once. A caller who awaits the lookups takes the folders still untouched itself.
class SongFileSizes {
public:
    // No lookups for an empty drive root.
    explicit SongFileSizes(const std::string& driveRoot);
    ~SongFileSizes(); // stops the lookups at the next folder and waits for them
    SongFileSizes(const SongFileSizes&) = delete;
    SongFileSizes& operator=(const SongFileSizes&) = delete;

    // The size of the file at `location` (":iPod_Control:Music:F00:ABCD.mp3"), when the lookups
    // found a file under exactly that spelling; nullopt for any other, which the file layer
    // then looks up on its own (a name in another letter case, a file outside those folders).
    std::optional<std::uint64_t> Find(std::string_view location);
    // The same lookup for a location as the database spells it, giving the file with its size
    // as the catalogue shows it (SizeTextOf), formatted by the thread that read its folder;
    // nullptr when not found. Once AwaitLookups has returned, it may be called from several
    // threads at once.
    const FolderFile* FindFile(std::u16string_view location);
    // FindFile for the `count` locations that `locationAt` gives by their index, which it may be
    // asked for from two threads at once. The locations of each folder are looked up together,
    // while that folder's files are at hand in the processor's cache: a catalogue's songs lie in
    // its folders in no order, and looked up one by one they spend most of their time waiting
    // for memory.
    std::vector<const FolderFile*>
    FindFiles(std::size_t count, const std::function<std::u16string_view(std::size_t)>& locationAt);
    void AwaitLookups();

private:
    // Looked up by a name's view, without a string made for it.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    // Where a location's file would be: the position of its folder in `folderFiles_` and its
    // name there.
    struct Place {
        std::size_t folder;
        std::string_view name;
    };
    void LookUp();
    // Looks up the files of the listed folders that no thread has taken yet.
    void TakeFolders();
    const FolderFile* Locate(std::string_view location);
    std::optional<Place> PlaceOf(std::string_view location) const;

    std::atomic<bool> stop_{false}; // a load that failed needs no more sizes
    // The Music folder's folders and their files, each filled by the thread that took it. Both
    // lists are sized before `listed_` is set, and not resized after.
    std::string music_;
    std::vector<std::string> folderNames_;
    std::vector<FolderFileTable> folderFiles_;
    std::atomic<bool> listed_{false};
    std::atomic<std::size_t> nextFolder_{0};
    std::future<void> pending_;
    // Each folder by its short name, which needs no memory of its own and hashes quickly,
    // rather than by whole locations: a catalogue looks up tens of thousands.
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> folderAt_;
};
