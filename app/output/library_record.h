#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The list a destination folder keeps of the iPod songs copied into it: per song its persistent
// id, the size of its file on the iPod and the path of its copy below the folder. A later copy
// reads it to tell the songs the folder holds from the new ones.
struct LibraryRecordEntry {
    std::uint64_t PersistentId = 0;
    std::uint64_t Size = 0; // of the song's file on the iPod, not of the copy
    std::string Path;       // below the folder, "/" between folders

    bool operator==(const LibraryRecordEntry&) const = default;
};

class LibraryRecord {
public:
    static constexpr std::string_view FileName = ".quillmere-library.tsv";

    // The record written as `text`. A line that is not an id of 16 hexadecimal digits (not 0), a
    // decimal size and a relative path that stays inside the folder, separated by tabs, is
    // passed over: a damaged line costs only its own song, which is then judged by its file.
    static LibraryRecord FromText(std::string_view text);
    // A comment line naming the columns, then one line per song in the order of their ids.
    std::string Text() const;

    // The record in the folder `folder` (a Windows path); empty when it has none. Raises
    // platform::OsError when the file is there but cannot be read.
    static LibraryRecord ReadFrom(const std::string& folder);
    // Replaces the folder's record in one step (platform::files::WriteFileAtomically); raises
    // platform::OsError naming the file when that fails.
    void WriteTo(const std::string& folder) const;

    // The song's entry; nullptr when it has none.
    const LibraryRecordEntry* Find(std::uint64_t persistentId) const;
    // Lists `entry` in place of the song's earlier one and of any other song's whose path names
    // the same file (letter case aside): that file now holds this song. An id of 0 or a path
    // that FromText would refuse is not listed.
    void Put(LibraryRecordEntry entry);
    // The id of the song whose copy `path` (as Put takes it) is, letter case aside; 0 for none.
    std::uint64_t IdAt(std::string_view path) const;
    std::size_t Size() const { return entries_.size(); }

    // The Windows path of the record of `folder`.
    static std::string FileIn(const std::string& folder);
    // The Windows path of `entry`'s copy in `folder`.
    static std::string PathIn(const std::string& folder, const LibraryRecordEntry& entry);

private:
    std::map<std::uint64_t, LibraryRecordEntry> entries_;     // by id, so the file reads in order
    std::unordered_map<std::string, std::uint64_t> idOfPath_; // folded paths
};
