/*
 * Gives read access to a whole file's bytes, held either as an in-memory copy or as a read-only
 * mapping whose descriptor keeps a read lease. Bytes prefers the mapping when there is one. Moves
 * hand the mapping and descriptor over, and Release frees both.
 */
#include "platform/file_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace platform::files {

FileBytes::FileBytes(const std::byte* mapped, std::size_t size, int leaseHolder)
    : mapped_(mapped), mappedSize_(size), leaseHolder_(leaseHolder) {}

FileBytes::~FileBytes() {
    Release();
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : copy_(std::move(other.copy_)), mapped_(std::exchange(other.mapped_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0)),
      leaseHolder_(std::exchange(other.leaseHolder_, -1)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        // This object's own mapping and lease go first, before it takes the other's.
        Release();
        copy_ = std::move(other.copy_);
        mapped_ = std::exchange(other.mapped_, nullptr);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
        leaseHolder_ = std::exchange(other.leaseHolder_, -1);
    }
    return *this;
}

std::span<const std::byte> FileBytes::Bytes() const {
    return mapped_ ? std::span<const std::byte>(mapped_, mappedSize_)
                   : std::span<const std::byte>(copy_);
}

void FileBytes::Release() noexcept {
    // Unmapped before the lease goes with the descriptor: a writer let in may truncate the file.
    if (mapped_)
        munmap(const_cast<std::byte*>(mapped_), mappedSize_);
    if (leaseHolder_ >= 0)
        close(leaseHolder_);
    // Reset so that a later Release, such as the destructor after a move assignment, does nothing.
    mapped_ = nullptr;
    mappedSize_ = 0;
    leaseHolder_ = -1;
    copy_.clear();
}

} // namespace platform::files
