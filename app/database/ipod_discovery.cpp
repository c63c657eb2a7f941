/*
 * Turns a drive bitmask into the drive letters to search, builds drive roots, checks for the iPod
 * folders, and formats the selector's labels or reads a drive back out of a selector entry.
 */
#include "app/database/ipod_discovery.h"

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr int kFirstSearchedBit = 2; // c:
constexpr int kLastSearchedBit = 25; // z:

} // namespace

std::vector<char> SearchedDriveLetters(std::uint32_t logicalDrives) {
    std::vector<char> letters;
    for (int bit = kFirstSearchedBit; bit <= kLastSearchedBit; ++bit) {
        if ((logicalDrives & (1u << bit)) != 0) {
            // Bit 4 set gives 'a' + 4, so 'e'.
            letters.push_back(static_cast<char>('a' + bit));
        }
    }
    return letters;
}

std::string DriveRootOf(char letter) {
    return std::string(1, letter) + ":";
}

bool HasiPodFolder(const std::string& driveRoot) {
    return platform::files::DirectoryExists(driveRoot + "\\iPod_Control\\iTunes\\") ||
           platform::files::DirectoryExists(driveRoot + "\\iTunes_Control\\iTunes\\");
}

std::string SelectorLabel(char letter) {
    const std::string label = platform::Drives().VolumeLabel(letter).value_or("");
    // Above 96 covers the lowercase letters, since 'a' is 97.
    return letter > 96 ? platform::text::ToLower(label) : platform::text::ToUpper(label);
}

std::u16string DriveOfSelectorEntry(std::u16string_view entry) {
    // The drive part holds no "]"; the label may.
    const std::size_t bracket = entry.rfind(u']');
    if (bracket == std::u16string_view::npos)
        return {};
    // Skips the "]" and the two spaces: in u" [ipod]  e:" the drive starts three past the bracket,
    // and substr takes at most two characters.
    const std::size_t start = bracket + 3;
    return start < entry.size() ? std::u16string(entry.substr(start, 2)) : std::u16string();
}
