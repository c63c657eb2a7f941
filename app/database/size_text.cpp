#include "app/database/size_text.h"

#include "platform/text.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kSignificantDigits = 15;
constexpr int kSmallestFixedExponent = -4; // 0.0001 and above have no exponent
constexpr std::size_t kDecimalsKept = 2;

// The shortest general form of a non-negative number with up to 15 significant digits:
// 3.45370101928711, 2, 9.5367431640625E-5. Formatted with to_chars, which rounds as printf does
// at a fraction of its cost: a catalogue formats one per song.
std::string GeneralText(double value, const std::string& decimalSeparator) {
    if (value == 0) {
        return "0";
    }
    char scientific[40];
    const std::to_chars_result formatted =
        std::to_chars(scientific, scientific + sizeof scientific, value,
                      std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view text(scientific, static_cast<std::size_t>(formatted.ptr - scientific));
    const std::size_t exponentAt = text.find('e');
    std::string digits;
    digits.reserve(kSignificantDigits);
    digits += text[0];
    digits += text.substr(2, exponentAt - 2);
    int exponent = 0;
    const char* exponentText = text.data() + exponentAt + 1;
    if (*exponentText == '+') {
        ++exponentText;
    }
    std::from_chars(exponentText, formatted.ptr, exponent);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    if (exponent < kSmallestFixedExponent || exponent >= kSignificantDigits) {
        std::string result = digits.substr(0, 1);
        if (digits.size() > 1) {
            result += decimalSeparator + digits.substr(1);
        }
        return result + "E" + (exponent < 0 ? "-" : "") + std::to_string(std::abs(exponent));
    }
    if (exponent < 0) {
        return "0" + decimalSeparator + std::string(static_cast<std::size_t>(-exponent - 1), '0') +
               digits;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent + 1);
    if (digits.size() <= integerDigits) {
        return digits + std::string(integerDigits - digits.size(), '0');
    }
    return digits.substr(0, integerDigits) + decimalSeparator + digits.substr(integerDigits);
}

} // namespace

std::string SizeTextOf(std::uint64_t bytes) {
    const double megabytes = static_cast<double>(bytes) / 1024 / 1024;
    std::string text = GeneralText(megabytes, platform::text::DecimalSeparator());
    // Cut, not rounded; a comma locale has no "." and keeps every digit.
    const std::size_t point = text.find('.');
    if (point != std::string::npos && text.size() > point + 1 + kDecimalsKept) {
        text.resize(point + 1 + kDecimalsKept);
    }
    return text + "MB";
}
