/*
 * Provides temporary folders for tests and small file helpers. TempFolder's constructor tries up
 * to 100 random names under the system temporary folder and keeps the first that create_directory
 * reports as newly made. It throws when none is made. The destructor removes the whole tree.
 * WriteFile makes parent folders and throws when writing fails, and ReadFile returns a file's
 * bytes unchanged.
 */
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempFolder::TempFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("quillmere-test-" + std::to_string(random()));
        // create_directory returns false for a name that already exists, so another random name is
        // tried.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::WriteFile(const std::filesystem::path& relative,
                                            std::string_view content) {
    auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
    return target;
}

std::filesystem::path TempFolder::WriteFile(const std::filesystem::path& relative,
                                            const std::vector<std::byte>& content) {
    return WriteFile(
        relative, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> SortedNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted by byte value, so upper-case names come before lower-case ones.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
