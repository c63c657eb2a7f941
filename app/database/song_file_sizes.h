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
    void AwaitLookups();

private:
    // Looked up by a name's view, without a string made for it.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    // Each folder's files by their short names, which need no memory of their own and hash
    // quickly, rather than by whole locations: a catalogue looks up tens of thousands.
    using Folders = std::unordered_map<std::string, FolderFileTable, Hash, std::equal_to<>>;
    void LookUp();
    // Looks up the files of the listed folders that no thread has taken yet.
    void TakeFolders();
    const FolderFile* Locate(std::string_view location);

    std::atomic<bool> stop_{false}; // a load that failed needs no more sizes
    // The Music folder's folders and their files, each filled by the thread that took it. Both
    // lists are sized before `listed_` is set, and not resized after.
    std::string music_;
    std::vector<std::string> folderNames_;
    std::vector<FolderFileTable> folderFiles_;
    std::atomic<bool> listed_{false};
    std::atomic<std::size_t> nextFolder_{0};
    std::future<void> pending_;
    Folders folders_;
};
