#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A file of a song folder: its size, and that size as the catalogue shows it.
struct FolderFile {
    std::uint64_t Size = 0;
    std::u16string SizeText;
};

// The files of one folder by their names. The files lie one after the other, found through a
// block of their positions addressed by a name's hash, with room for twice as many as it holds:
// a catalogue looks up tens of thousands of names, and each then costs about one memory access
// outside that small block, with no division and no node to follow.
class FolderFileTable {
public:
    // Room for `files` files without growing.
    explicit FolderFileTable(std::size_t files = 0);

    // A name the table holds already keeps its first file; no file has an empty name.
    void Add(std::string name, FolderFile file);
    // The file of exactly this name; nullptr when there is none.
    const FolderFile* Find(std::string_view name) const;

private:
    struct Entry {
        std::string name;
        FolderFile file;
    };
    static constexpr std::uint32_t Free = 0;

    // The slot holding the position of `name`, else the free slot where it would go.
    std::size_t SlotOf(std::string_view name) const;
    void MakeRoom(std::size_t files);

    std::vector<Entry> entries_;
    // A power of two of them, or none; each an entry's position plus one, or Free.
    std::vector<std::uint32_t> slots_;
};
