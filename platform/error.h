#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The error every platform service raises; its message is the text the program shows or logs.
class OsError : public std::runtime_error {
public:
    explicit OsError(const std::string& message) : std::runtime_error(message) {}
};

// A file or folder that could not be made or written because its disk has no room left (ENOSPC,
// EDQUOT): whatever comes next for that disk would fail the same way.
class DiskFullError : public OsError {
public:
    // `failed` says what failed and where ("Cannot create file e:\Song.mp3").
    explicit DiskFullError(const std::string& failed)
        : OsError(failed + ": there is not enough space on the disk") {}
};

// printf-like "%s" substitution for the program's fixed message texts.
std::string FormatMessage(const std::string& pattern, const std::string& argument);

} // namespace platform
