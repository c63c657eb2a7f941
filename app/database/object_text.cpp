/*
 * Turns the bytes of a text data object into UTF-16 text: encoding 2 goes through the platform's
 * UTF-8 converter, and any other value is read as UTF-16LE, two bytes per unit.
 */
#include "app/database/object_text.h"

#include "platform/text.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace {

constexpr std::int32_t kUtf8 = 2;

} // namespace

std::u16string DecodeObjectText(std::span<const std::byte> bytes, std::int32_t encoding) {
    std::u16string text;
    AssignObjectText(text, bytes, encoding);
    return text;
}

void AssignObjectText(std::u16string& text, std::span<const std::byte> bytes,
                      std::int32_t encoding) {
    if (encoding == kUtf8) {
        text = platform::text::AnsiToWide(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return;
    }
    // Integer division drops an odd last byte, so 7 bytes give 3 units; resizing keeps the
    // string's existing capacity.
    text.resize(bytes.size() / 2);
    if constexpr (std::endian::native == std::endian::little) {
        // The file's order is this machine's: a catalogue copies half a million texts.
        std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
        return;
    }
    // On a big-endian machine each unit is rebuilt low byte first, so the bytes 41 00 give U+0041.
    const std::byte* at = bytes.data();
    for (char16_t& unit : text) {
        unit = static_cast<char16_t>(std::to_integer<unsigned>(at[0]) |
                                     std::to_integer<unsigned>(at[1]) << 8);
        at += 2;
    }
}
