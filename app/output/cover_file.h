#pragma once

#include <cstddef>
#include <span>
#include <string>

// Writes a cover picture to `path` (a Windows path) as the copy worker writes songs: into a
// temporary file beside it that is renamed into place once whole, so that nobody sees a part of
// it and a failure leaves the old file. Not flushed to the disk one by one: a cover can be made
// again, and thousands of them would wait on the disk. An existing file whose owner write bit is
// clear (read-only on FAT) is refused. Raises platform::OsError naming the file.
void WriteCoverFile(const std::string& path, std::span<const std::byte> picture);
