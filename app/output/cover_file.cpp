/*
 * Writes a picture to a drive-letter path: it resolves the path to a host path, writes a
 * dot-prefixed temporary sibling, and renames that sibling over the target. Once constructed,
 * TemporaryCover unlinks the temporary on any throw; Kept disarms it after the rename succeeds.
 * The folder stamp taken before writing and the name change reported afterwards let the drive
 * table bring its view of that folder up to date.
 */
#include "app/output/cover_file.h"

#include "app/output/output_naming.h"
#include "platform/drives.h"
#include "platform/error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace {

// Removes the temporary file unless it was renamed into place.
class TemporaryCover {
public:
    explicit TemporaryCover(std::string hostPath) : path_(std::move(hostPath)) {}
    // An empty path means the file was renamed into place, so nothing is removed.
    ~TemporaryCover() {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TemporaryCover(const TemporaryCover&) = delete;
    TemporaryCover& operator=(const TemporaryCover&) = delete;
    const std::string& Path() const { return path_; }
    void Kept() { path_.clear(); }

private:
    std::string path_;
};

} // namespace

void WriteCoverFile(const std::string& path, std::span<const std::byte> picture) {
    // One lookup through the drive table; the file itself is written by its host path, and the
    // table is told of the name it gains.
    platform::DriveTable& drives = platform::Drives();
    const std::optional<platform::HostEntry> target = drives.Resolve(path);
    if (!target)
        throw platform::OsError("Cannot create file " + path);
    struct stat status {};
    // Only an existing target is checked, and a failing stat lets the write go ahead.
    if (target->exists && stat(target->path.c_str(), &status) == 0 &&
        (status.st_mode & S_IWUSR) == 0)
        throw platform::OsError("Cannot write file " + path + ": it is read-only");
    const std::filesystem::path host(target->path);
    const std::string name = host.filename().string();
    const platform::FolderStamp before = drives.StampFolderOf(target->path);
    // For example, cover.jpg is written as .cover.jpg followed by TemporarySuffix in the same
    // folder, so the rename never crosses file systems.
    TemporaryCover temporary((host.parent_path() / ("." + name + std::string(TemporarySuffix))).string());
    const int fd = open(temporary.Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw platform::OsError("Cannot create file " + path);
    std::size_t written = 0;
    while (written < picture.size()) {
        // write may store fewer bytes than asked, so the loop advances by what it returned; an
        // interrupted call is retried.
        const ssize_t step = write(fd, picture.data() + written, picture.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            close(fd);
            throw platform::OsError("Stream write error: " + path);
        }
        written += static_cast<std::size_t>(step);
    }
    // Any failure here throws before the rename, which leaves the existing target untouched.
    if (close(fd) != 0 && errno != EINTR)
        throw platform::OsError("Stream write error: " + path);
    if (std::rename(temporary.Path().c_str(), target->path.c_str()) != 0)
        throw platform::OsError("Cannot create file " + path);
    temporary.Kept();
    // Replaced or Added follows whether the target existed when the path was resolved.
    drives.NoteNames(before, {{target->exists ? platform::NameChange::Replaced
                                              : platform::NameChange::Added,
                               name}});
}
