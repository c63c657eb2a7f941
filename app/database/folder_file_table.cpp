/*
 * Stores a folder's files in insertion order and finds them by name through linear probing over a
 * power-of-two block of slots. Add grows the block before probing, so SlotOf always stops at the
 * name or at a free slot, and MakeRoom places every entry again after a resize.
 */
#include "app/database/folder_file_table.h"

#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

FolderFileTable::FolderFileTable(std::size_t files) {
    MakeRoom(files);
}

void FolderFileTable::Add(std::string name, FolderFile file) {
    if (name.empty())
        return;
    // Keeps each position plus one below the uint32 maximum, so it fits a slot and never equals
    // Free.
    if (entries_.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
        throw std::length_error("more files in one folder than a table of files can hold");
    MakeRoom(entries_.size() + 1);
    std::uint32_t& slot = slots_[SlotOf(name)];
    if (slot != Free)
        return;
    entries_.push_back({std::move(name), std::move(file)});
    slot = static_cast<std::uint32_t>(entries_.size());
}

const FolderFile* FolderFileTable::Find(std::string_view name) const {
    if (slots_.empty() || name.empty())
        return nullptr;
    const std::uint32_t slot = slots_[SlotOf(name)];
    return slot == Free ? nullptr : &entries_[slot - 1].file;
}

std::size_t FolderFileTable::SlotOf(std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = std::hash<std::string_view>{}(name)&mask;
    while (slots_[at] != Free && entries_[slots_[at] - 1].name != name)
        at = (at + 1) & mask;
    return at;
}

void FolderFileTable::MakeRoom(std::size_t files) {
    // At most half full, so that a lookup rarely passes more than one other name.
    std::size_t size = slots_.empty() ? 16 : slots_.size();
    // Doubles until there are twice as many slots as files: 20 files from empty go 16, 32, 64.
    while (size < 2 * files)
        size *= 2;
    if (size == slots_.size())
        return;
    entries_.reserve(size / 2);
    // Every entry is placed again, since its slot depends on the mask.
    slots_.assign(size, Free);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        slots_[SlotOf(entries_[i].name)] = static_cast<std::uint32_t>(i + 1);
}
