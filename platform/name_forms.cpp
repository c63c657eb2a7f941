/*
 * Gives UTF-8 names their composed Unicode form through ICU's NFC normaliser, and builds the match
 * key by folding case and then composing. Text that is pure ASCII or not valid UTF-8 is returned
 * as given, so composition only runs on well-formed non-ASCII text. An ICU failure raises OsError.
 */
#include "platform/name_forms.h"

#include "platform/error.h"
#include "platform/text.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

namespace platform::text {
namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsValidUtf8(std::string_view text) {
    // Longer text cannot be indexed with ICU's int32_t offsets, so it counts as invalid and comes
    // back unchanged.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT moves i past one code point and sets c negative for an ill-formed or truncated
        // sequence.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace

std::string ComposedForm(std::string_view text) {
    // Most names are ASCII, which every form spells alike.
    if (IsAscii(text) || !IsValidUtf8(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composer = icu::Normalizer2::getNFCInstance(status);
    std::string composed;
    composed.reserve(text.size());
    icu::StringByteSink<std::string> sink(&composed);
    if (U_SUCCESS(status))
        composer->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                                sink, nullptr, status);
    if (U_FAILURE(status))
        throw OsError(std::string("Composing text failed: ") + u_errorName(status));
    return composed;
}

std::string NameMatchKey(std::string_view name) {
    // Folding keeps a decomposed name decomposed; composing after it makes both forms one.
    return ComposedForm(FoldCase(name));
}

} // namespace platform::text
