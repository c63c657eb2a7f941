#include "app/database/size_text.h"

#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr int kSignificantDigits = 15;
constexpr int kSmallestFixedExponent = -4; // 0.0001 and above have no exponent
constexpr std::size_t kDecimalsKept = 2;
constexpr int kMegabyteBits = 20;
// Below this a double holds every byte count exactly, and so the megabytes too.
constexpr std::uint64_t kExactBytes = std::uint64_t{1} << 53;

// A non-zero number's significant digits, without trailing zeros, and the exponent of the
// first: 3.4537 is "34537" and 0, 0.05 is "5" and -2.
struct Digits {
    char text[kSignificantDigits + 1] = {};
    std::size_t count = 0;
    int exponent = 0;

    std::string_view View() const { return {text, count}; }
    void TrimZeros() {
        while (count > 1 && text[count - 1] == '0') {
            --count;
        }
    }
};

// Formatted with to_chars, which rounds as printf does at a fraction of its cost.
Digits DigitsOf(double value) {
    char scientific[40];
    const std::to_chars_result formatted =
        std::to_chars(scientific, scientific + sizeof scientific, value,
                      std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view text(scientific, static_cast<std::size_t>(formatted.ptr - scientific));
    const std::size_t exponentAt = text.find('e');
    Digits digits;
    for (const char digit : text.substr(0, exponentAt)) {
        if (digit != '.' && digits.count < kSignificantDigits) {
            digits.text[digits.count++] = digit;
        }
    }
    const char* exponentText = text.data() + exponentAt + 1;
    if (*exponentText == '+') {
        ++exponentText;
    }
    std::from_chars(exponentText, formatted.ptr, digits.exponent);
    digits.TrimZeros();
    return digits;
}

// The same digits for `bytes` / 2^20, worked out from the integers: the quotient's decimal
// expansion ends within 20 places, so its digits come exactly, without a double's formatting,
// and are rounded half to even as to_chars rounds. A catalogue formats one per song.
Digits MegabyteDigitsOf(std::uint64_t bytes) {
    constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kMegabyteBits) - 1;
    // The integer part's digits, then the fraction's; the point lies after `integerDigits`.
    char expansion[20 + kMegabyteBits];
    const std::uint64_t whole = bytes >> kMegabyteBits;
    std::size_t length = 0;
    if (whole > 0) {
        length = static_cast<std::size_t>(
            std::to_chars(std::begin(expansion), std::end(expansion), whole).ptr - expansion);
    }
    const std::size_t integerDigits = length;
    for (std::uint64_t fraction = bytes & kFractionMask; fraction != 0; fraction &= kFractionMask) {
        fraction *= 10;
        expansion[length++] = static_cast<char>('0' + (fraction >> kMegabyteBits));
    }
    std::size_t first = 0;
    while (expansion[first] == '0') {
        ++first;
    }
    Digits digits;
    digits.exponent = static_cast<int>(integerDigits) - static_cast<int>(first) - 1;
    const std::string_view significant(expansion + first, length - first);
    digits.count = std::min<std::size_t>(significant.size(), kSignificantDigits);
    significant.copy(digits.text, digits.count);
    if (significant.size() > kSignificantDigits) {
        const char next = significant[kSignificantDigits];
        const bool beyondHalf =
            next > '5' ||
            (next == '5' &&
             significant.find_first_not_of('0', kSignificantDigits + 1) != std::string_view::npos);
        const bool odd = (digits.text[kSignificantDigits - 1] - '0') % 2 == 1;
        if (beyondHalf || (next == '5' && odd)) {
            std::size_t at = kSignificantDigits;
            while (at > 0 && digits.text[at - 1] == '9') {
                digits.text[--at] = '0';
            }
            if (at == 0) {
                digits.text[0] = '1'; // 99...9 became 100...0
                ++digits.exponent;
            } else {
                ++digits.text[at - 1];
            }
        }
    }
    digits.TrimZeros();
    return digits;
}

// The shortest general form of a non-negative number with up to 15 significant digits:
// 3.45370101928711, 2, 9.5367431640625E-5.
std::string GeneralText(const Digits& number, std::string_view decimalSeparator) {
    const std::string_view digits = number.View();
    const int exponent = number.exponent;
    std::string result;
    if (exponent < kSmallestFixedExponent || exponent >= kSignificantDigits) {
        result += digits.front();
        if (digits.size() > 1) {
            result += decimalSeparator;
            result += digits.substr(1);
        }
        result += exponent < 0 ? "E-" : "E";
        char exponentDigits[8];
        const auto written =
            std::to_chars(std::begin(exponentDigits), std::end(exponentDigits), std::abs(exponent));
        result.append(exponentDigits, written.ptr);
        return result;
    }
    if (exponent < 0) {
        result += '0';
        result += decimalSeparator;
        result.append(static_cast<std::size_t>(-exponent - 1), '0');
        result += digits;
        return result;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent + 1);
    if (digits.size() <= integerDigits) {
        result += digits;
        result.append(integerDigits - digits.size(), '0');
        return result;
    }
    result += digits.substr(0, integerDigits);
    result += decimalSeparator;
    result += digits.substr(integerDigits);
    return result;
}

} // namespace

std::string SizeTextOf(std::uint64_t bytes) {
    std::string text = "0";
    if (bytes > 0) {
        const std::string separator = platform::text::DecimalSeparator();
        text = GeneralText(bytes < kExactBytes ? MegabyteDigitsOf(bytes)
                                               : DigitsOf(static_cast<double>(bytes) / 1024 / 1024),
                           separator);
    }
    // Cut, not rounded; a comma locale has no "." and keeps every digit.
    const std::size_t point = text.find('.');
    if (point != std::string::npos && text.size() > point + 1 + kDecimalsKept) {
        text.resize(point + 1 + kDecimalsKept);
    }
    text += "MB";
    return text;
}
