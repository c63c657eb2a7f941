#pragma once

#include <string>
#include <string_view>

// What a cell of the table holds, as far as sorting is concerned.
enum class CellKind { Empty, Number, Date, Text };

struct ClassifiedCell {
    CellKind kind = CellKind::Empty;
    double value = 0; // numbers and dates; 0 for the others
};

// Tells numbers, dates and plain texts apart in the user's formats, so that a column of numbers
// or dates can be sorted by value.
class CellClassifier {
public:
    // The separators of the user locale.
    CellClassifier();
    CellClassifier(std::string decimalSeparator, std::string thousandsSeparator);

    // A number is digits with at most one '-' and one decimal separator, anywhere; thousands
    // separators are skipped. A date is any other text with digit '/' digit at its second or
    // third character; its value is days since 1970 by the short date format, 0 when that format
    // does not read it.
    ClassifiedCell Classify(std::string_view text) const;

private:
    bool ParseNumber(std::string_view text, double& value) const;

    std::string decimalSeparator_;
    std::string thousandsSeparator_;
};
