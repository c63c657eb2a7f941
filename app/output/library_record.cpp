/*
 * Reads, keeps and writes the tab-separated record of copied songs. FromText parses line by line,
 * and each entry that passes strict checks on id, size and path is added through Put. Put keeps
 * two maps in step: one by id for ordered output and one by case-folded path, so that no file is
 * listed for two songs. Text writes the header and then the entries in the format FromText reads.
 */
#include "app/output/library_record.h"

#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace {

constexpr std::string_view kHeader = "# persistent id\tsize on the iPod\tpath\n";

std::optional<std::uint64_t> Number(std::string_view text, int base) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole field must be the number, so "12a" or an empty field is refused. A value too large
    // for 64 bits makes from_chars report an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A path that names a file below the folder and nothing outside it: relative, "/" between
// non-empty folder names, none of them "." or "..", and no character a safe name never has.
bool StaysInside(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    // The control characters include the tab, so a path can never carry a field separator.
    // Backslash and colon are refused too, as they would let a Windows path leave the folder.
    if (std::any_of(path.begin(), path.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == ':';
        }))
        return false;
    std::size_t start = 0;
    // Each part between slashes is checked, the last one ending at the end of the path. "a//b"
    // fails at its empty part and "a/../b" at its ".." part.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::optional<LibraryRecordEntry> EntryOfLine(std::string_view line) {
    const std::size_t firstTab = line.find('\t');
    if (firstTab == std::string_view::npos)
        return std::nullopt;
    const std::size_t secondTab = line.find('\t', firstTab + 1);
    if (secondTab == std::string_view::npos)
        return std::nullopt;
    const std::string_view idText = line.substr(0, firstTab);
    if (idText.size() != 16)
        return std::nullopt;
    // An id that is not all hexadecimal digits becomes 0 and is refused together with a real 0
    // below. The letter case of the digits does not matter.
    const std::uint64_t id = Number(idText, 16).value_or(0);
    const std::optional<std::uint64_t> size =
        Number(line.substr(firstTab + 1, secondTab - firstTab - 1), 10);
    const std::string_view path = line.substr(secondTab + 1);
    if (id == 0 || !size || !StaysInside(path))
        return std::nullopt;
    return LibraryRecordEntry{id, *size, std::string(path)};
}

std::string IdText(std::uint64_t id) {
    char text[17];
    // Sixteen zero-padded upper-case digits, as EntryOfLine demands: id 0x1A is written as
    // 000000000000001A. The buffer also holds the terminator.
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(id));
    return text;
}

} // namespace

LibraryRecord LibraryRecord::FromText(std::string_view text) {
    LibraryRecord record;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Lines ending in CR LF read the same as lines ending in LF.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!line.starts_with('#'))
            if (auto entry = EntryOfLine(line))
                record.Put(std::move(*entry));
        start = end + 1;
    }
    return record;
}

std::string LibraryRecord::Text() const {
    std::string text(kHeader);
    for (const auto& [id, entry] : entries_)
        text += IdText(id) + '\t' + std::to_string(entry.Size) + '\t' + entry.Path + '\n';
    return text;
}

LibraryRecord LibraryRecord::ReadFrom(const std::string& folder) {
    const std::string path = FileIn(folder);
    // A folder without a record file reads as an empty record.
    if (!platform::files::FileExists(path))
        return {};
    const std::vector<std::byte> bytes = platform::files::ReadWholeFile(path);
    return FromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void LibraryRecord::WriteTo(const std::string& folder) const {
    platform::files::WriteFileAtomically(FileIn(folder), Text());
}

const LibraryRecordEntry* LibraryRecord::Find(std::uint64_t persistentId) const {
    const auto found = entries_.find(persistentId);
    return found == entries_.end() ? nullptr : &found->second;
}

std::uint64_t LibraryRecord::IdAt(std::string_view path) const {
    const auto found = idOfPath_.find(platform::text::FoldCase(path));
    return found == idOfPath_.end() ? 0 : found->second;
}

void LibraryRecord::Put(LibraryRecordEntry entry) {
    if (entry.PersistentId == 0 || !StaysInside(entry.Path))
        return;
    // The song's old path key is dropped first, so a copy that moved does not still claim its old
    // file.
    if (const auto earlier = entries_.find(entry.PersistentId); earlier != entries_.end())
        idOfPath_.erase(platform::text::FoldCase(earlier->second.Path));
    std::string key = platform::text::FoldCase(entry.Path);
    // Another song listed at the same file loses its entry: Put {A, "Rock/Song.mp3"} and then {B,
    // "rock/song.mp3"}, and only B is left.
    if (const auto other = idOfPath_.find(key); other != idOfPath_.end())
        entries_.erase(other->second);
    idOfPath_[std::move(key)] = entry.PersistentId;
    entries_[entry.PersistentId] = std::move(entry);
}

std::string LibraryRecord::FileIn(const std::string& folder) {
    return folder + "\\" + std::string(FileName);
}

std::string LibraryRecord::PathIn(const std::string& folder, const LibraryRecordEntry& entry) {
    std::string below = entry.Path;
    // The record keeps "/" between folders, and Windows paths need "\".
    std::replace(below.begin(), below.end(), '/', '\\');
    return folder + "\\" + below;
}
