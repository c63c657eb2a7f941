/*
 * Sorts a cell's text into empty, number, date or plain text, for sorting by value. Classify tries
 * ParseNumber first, so a text that reads as a number is never a date. Only other texts with digit
 * '/' digit at their second or third character go to the platform's short-date parser. ParseNumber
 * rebuilds the digits with '.' as the decimal point and reads them with from_chars, so any locale
 * separators work.
 */
#include "app/grid/cell_classifier.h"

#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

namespace {

// An empty separator never matches, so the parsing loop cannot stall without moving i.
bool HasPieceAt(std::string_view text, std::size_t pos, const std::string& piece) {
    return !piece.empty() && text.compare(pos, piece.size(), piece) == 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "1/5" has its slash at 1 and "12/31" at 2; "123/4" matches neither.
bool LooksLikeDate(std::string_view text) {
    for (std::size_t slash : {std::size_t{1}, std::size_t{2}}) {
        if (text.size() > slash + 1 && text[slash] == '/' && IsDigit(text[slash - 1]) &&
            IsDigit(text[slash + 1]))
            return true;
    }
    return false;
}

} // namespace

CellClassifier::CellClassifier()
    : CellClassifier(platform::text::DecimalSeparator(), platform::text::ThousandsSeparator()) {}

CellClassifier::CellClassifier(std::string decimalSeparator, std::string thousandsSeparator)
    : decimalSeparator_(std::move(decimalSeparator)),
      thousandsSeparator_(std::move(thousandsSeparator)) {}

ClassifiedCell CellClassifier::Classify(std::string_view text) const {
    if (text.empty())
        return {CellKind::Empty, 0};
    double value = 0;
    if (ParseNumber(text, value))
        return {CellKind::Number, value};
    if (LooksLikeDate(text)) {
        if (!platform::text::ParseShortDate(text, value))
            value = 0;
        return {CellKind::Date, value};
    }
    return {CellKind::Text, 0};
}

bool CellClassifier::ParseNumber(std::string_view text, double& value) const {
    std::string plain; // most cells fail at their first character, before it ever grows
    bool negative = false;
    bool decimal = false;
    bool digit = false;
    bool significantWhole = false;
    // Tests run digit, '-', decimal, thousands in that order, so "1,234.5" with separators '.' and
    // ',' gives plain "1234.5".
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (IsDigit(c)) {
            digit = true;
            // A nonzero digit before the decimal point tells overflow from underflow below.
            significantWhole = significantWhole || (!decimal && c != '0');
            plain += c;
            ++i;
        } else if (c == '-') {
            if (negative)
                return false;
            negative = true;
            ++i;
        } else if (HasPieceAt(text, i, decimalSeparator_)) {
            if (decimal)
                return false;
            decimal = true;
            plain += '.';
            i += decimalSeparator_.size();
        } else if (HasPieceAt(text, i, thousandsSeparator_)) {
            i += thousandsSeparator_.size();
        } else {
            return false;
        }
    }
    if (!digit)
        return false;
    // ".5" reads as "0.5" and "5." as "5.0".
    if (plain.front() == '.')
        plain.insert(plain.begin(), '0');
    if (plain.back() == '.')
        plain += '0';
    double parsed = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    // Too large when the whole part is significant, so infinity; otherwise a tiny fraction, so 0.
    if (result.ec == std::errc::result_out_of_range)
        parsed = significantWhole ? HUGE_VAL : 0.0;
    value = negative ? -parsed : parsed;
    return true;
}
