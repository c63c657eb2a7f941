/*
 * Shortens a status text by counting UTF-8 lead bytes, so a text of more than 46 characters is cut
 * before its 47th and ends in "...".
 */
#include "app/browse/status_text.h"

namespace {

constexpr std::size_t MaxStatusCharacters = 46;

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::string ShortenStatusText(const std::string& text) {
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuationByte(text[i]))
            continue;
        // A text of exactly 46 characters never gets here and comes back whole.
        if (characters == MaxStatusCharacters)
            return text.substr(0, i) + "...";
        ++characters;
    }
    return text;
}
