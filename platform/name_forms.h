#pragma once

#include <string>
#include <string_view>

// Unicode writes "é" either composed (NFC, one code point) or decomposed (NFD, "e" and a
// combining accent). HFS+ hands names back decomposed while databases and tags hold them
// composed, so file names are matched in either form and written composed.
namespace platform::text {

// The composed (NFC) form of UTF-8 text; text that is not valid UTF-8 comes back unchanged.
std::string ComposedForm(std::string_view text);
// The key under which names match: equal for names that differ only in case or in their
// normalisation form.
std::string NameMatchKey(std::string_view name);

} // namespace platform::text
