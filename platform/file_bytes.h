#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace platform::files {

// A whole file's bytes, unchanged for as long as this object lives: either a copy in memory or
// a read-only mapping of the file, whose descriptor holds a read lease that keeps writers out
// (see MapWholeFile).
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(std::vector<std::byte> bytes) : copy_(std::move(bytes)) {}
    // Takes over a mapping of `size` bytes and the descriptor that holds the file's lease.
    FileBytes(const std::byte* mapped, std::size_t size, int leaseHolder);
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::span<const std::byte> Bytes() const;
    bool IsMapped() const { return mapped_ != nullptr; }

private:
    void Release() noexcept;

    std::vector<std::byte> copy_;
    const std::byte* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
    int leaseHolder_ = -1;
};

} // namespace platform::files
