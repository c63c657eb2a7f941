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

// The files of one folder by their names, in one block addressed by a name's hash with room for
// twice as many files as it holds: a catalogue looks up tens of thousands of names, and each then
// costs about one memory access, with no division and no node to follow.
class FolderFileTable {
public:
    // Room for `files` files without growing.
    explicit FolderFileTable(std::size_t files = 0);

    // A name the table holds already keeps its first file; no file has an empty name.
    void Add(std::string name, FolderFile file);
    // The file of exactly this name; nullptr when there is none.
    const FolderFile* Find(std::string_view name) const;

private:
    struct Slot {
        std::string name; // empty: a free slot
        FolderFile file;
    };
    // The slot holding `name`, else the free slot where it would go.
    std::size_t SlotOf(std::string_view name) const;
    void MakeRoom(std::size_t files);

    std::vector<Slot> slots_; // a power of two of them, or none
    std::size_t count_ = 0;
};
