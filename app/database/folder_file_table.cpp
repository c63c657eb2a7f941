#include "app/database/folder_file_table.h"

#include <functional>
#include <utility>

FolderFileTable::FolderFileTable(std::size_t files) {
    MakeRoom(files);
}

void FolderFileTable::Add(std::string name, FolderFile file) {
    if (name.empty())
        return;
    MakeRoom(count_ + 1);
    Slot& slot = slots_[SlotOf(name)];
    if (!slot.name.empty())
        return;
    slot = {std::move(name), std::move(file)};
    ++count_;
}

const FolderFile* FolderFileTable::Find(std::string_view name) const {
    if (slots_.empty() || name.empty())
        return nullptr;
    const Slot& slot = slots_[SlotOf(name)];
    return slot.name.empty() ? nullptr : &slot.file;
}

std::size_t FolderFileTable::SlotOf(std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = std::hash<std::string_view>{}(name)&mask;
    while (!slots_[at].name.empty() && slots_[at].name != name)
        at = (at + 1) & mask;
    return at;
}

void FolderFileTable::MakeRoom(std::size_t files) {
    // At most half full, so that a lookup rarely passes more than one other name.
    std::size_t size = slots_.empty() ? 16 : slots_.size();
    while (size < 2 * files)
        size *= 2;
    if (size == slots_.size())
        return;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    for (Slot& slot : old) {
        if (!slot.name.empty())
            slots_[SlotOf(slot.name)] = std::move(slot);
    }
}
