#pragma once

#include <cstddef>

namespace platform {

// Asks for the whole 2 MiB pages inside [data, data + size) to be backed by huge pages where the
// system grants them (only advice): memory of tens of megabytes filled once, such as a large
// file's bytes or a large catalogue, then costs a first touch per 2 MiB instead of per 4 KiB.
void AdviseHugePages(const void* data, std::size_t size);

} // namespace platform
