#pragma once

#include <cstdint>
#include <string>

// The size text of a file of `bytes` bytes: "3.45MB", with the user locale's decimal separator.
std::string SizeTextOf(std::uint64_t bytes);
