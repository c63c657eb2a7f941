/*
 * Advises huge pages for the whole 2 MiB pages inside a memory range.
 */
#include "platform/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void AdviseHugePages(const void* data, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    // Both ends round inward: start 0x100000 with size 4 MiB gives first 0x200000 and end
    // 0x400000, so one page.
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace platform
