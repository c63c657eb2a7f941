/*
 * Table-driven tests of CellClassifier, which sorts cell text into Empty, Number, Text or Date and
 * gives numbers and dates a value. The main suite uses '.' and ',' as decimal and thousands
 * separators and pins down the number rules. A single minus, which may also trail, is allowed,
 * thousands separators are skipped wherever they stand, and only one decimal separator may appear.
 * Spaces, plus signs, exponents and units make text, and values overflow to infinity or underflow
 * to zero. Further tests cover dates read as days, the separators of other locales, including ones
 * of several bytes, and a default classifier taking its separators from the user locale.
 */
#include "app/grid/cell_classifier.h"
#include "platform/text.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>

namespace {

struct ClassifyCase {
    const char* name;
    std::string text;
    CellKind kind;
    double value;
};

// Lets gtest show a failing parameter by its name instead of dumping its bytes.
void PrintTo(const ClassifyCase& test, std::ostream* out) {
    *out << test.name;
}

class CellClassifierTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(CellClassifierTest, ClassifiesWithTheSeparatorsOfEnglish) {
    const ClassifyCase& test = GetParam();
    const ClassifiedCell cell = CellClassifier(".", ",").Classify(test.text);
    EXPECT_EQ(cell.kind, test.kind) << test.text;
    // The comparison is exact, so Text and Empty cells must report a value of exactly 0.
    EXPECT_EQ(cell.value, test.value) << test.text;
}

// The expected value for digit strings beyond the range of double; infinities compare equal under
// EXPECT_EQ.
const double kHuge = std::numeric_limits<double>::infinity();

// The name generator makes each instance read, for example,
// Cases/CellClassifierTest.ClassifiesWithTheSeparatorsOfEnglish/Unit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellClassifierTest,
    ::testing::Values(
        ClassifyCase{"Empty", "", CellKind::Empty, 0},
        ClassifyCase{"Whole", "10", CellKind::Number, 10},
        ClassifyCase{"LeadingZeros", "007", CellKind::Number, 7},
        ClassifyCase{"Negative", "-12.25", CellKind::Number, -12.25},
        ClassifyCase{"MinusAnywhere", "5-", CellKind::Number, -5},
        ClassifyCase{"ThousandsSkipped", "1,200", CellKind::Number, 1200},
        ClassifyCase{"ThousandsAnywhere", "1,2,,3", CellKind::Number, 123},
        ClassifyCase{"NothingBeforeTheDecimal", ".5", CellKind::Number, 0.5},
        ClassifyCase{"NothingAfterTheDecimal", "5.", CellKind::Number, 5},
        ClassifyCase{"NegativeZeroIsZero", "-0", CellKind::Number, 0},
        ClassifyCase{"BeyondDoubleIsHuge", "1" + std::string(400, '0'), CellKind::Number, kHuge},
        ClassifyCase{"NegativeBeyondDouble", "-9" + std::string(400, '9'), CellKind::Number,
                     -kHuge},
        ClassifyCase{"BelowDoubleIsZero", "0." + std::string(400, '0') + "1", CellKind::Number, 0},
        ClassifyCase{"TwoMinuses", "--5", CellKind::Text, 0},
        ClassifyCase{"TwoDecimals", "1.2.3", CellKind::Text, 0},
        ClassifyCase{"OnlyAMinus", "-", CellKind::Text, 0},
        ClassifyCase{"OnlySeparators", ",.", CellKind::Text, 0},
        ClassifyCase{"Unit", "9.8MB", CellKind::Text, 0},
        ClassifyCase{"Exponent", "1e5", CellKind::Text, 0},
        ClassifyCase{"Space", " 5", CellKind::Text, 0},
        ClassifyCase{"Plus", "+5", CellKind::Text, 0},
        ClassifyCase{"Word", "Album", CellKind::Text, 0},
        // Digit, '/' and digit at the second or third character make a date even where the
        // short date format reads none.
        ClassifyCase{"DateThatDoesNotRead", "1/2/x", CellKind::Date, 0},
        ClassifyCase{"TrackOfTracks", "10/12 Live", CellKind::Date, 0},
        ClassifyCase{"SlashTooLate", "Side 1/2", CellKind::Text, 0},
        ClassifyCase{"NoDigitBeforeTheSlash", "x/12", CellKind::Text, 0},
        ClassifyCase{"NoDigitAfterTheSlash", "12/x", CellKind::Text, 0}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(CellClassifierDateTest, DatesOfTheShortDateFormatHaveDaysAsTheirValue) {
    // The locale's days since 1970 depend on the time zone; their differences do not, away from
    // summer time.
    const CellClassifier classifier(".", ",");
    const ClassifiedCell newYear = classifier.Classify("1/1/2024");
    ASSERT_EQ(newYear.kind, CellKind::Date);
    // 54 years from 1970, 13 of them leap years, give 54 * 365 + 13 = 19723 days; the tolerance of
    // 1 allows for the time zone.
    EXPECT_NEAR(newYear.value, 19723, 1); // 2024-01-01
    struct Case {
        const char* text;
        double daysAfterNewYear;
    };
    // Month comes first: 12/1/2023 is 31 days before New Year, 2/29/2024 is 31 + 28 = 59 days
    // after it, and 03/02/2024, read despite its leading zeros, is 31 + 29 + 1 = 61 days after it.
    for (const Case& c : {Case{"12/1/2023", -31}, Case{"1/15/2024", 14}, Case{"2/29/2024", 59},
                          Case{"03/02/2024", 61}}) {
        const ClassifiedCell cell = classifier.Classify(c.text);
        EXPECT_EQ(cell.kind, CellKind::Date) << c.text;
        EXPECT_EQ(cell.value - newYear.value, c.daysAfterNewYear) << c.text;
    }
}

TEST(CellClassifierSeparatorTest, OtherLocalesSeparatorsAndSeparatorsOfSeveralBytes) {
    struct Case {
        const char* decimal;
        const char* thousands;
        const char* text;
        CellKind kind;
        double value;
    };
    const char* const narrowSpace = "\xE2\x80\xAF"; // U+202F, as French groups thousands
    // A separator of several bytes counts only when whole, so the one cut short leaves text. An
    // empty separator matches nothing, so '.' in "1.200" is a stray character, while plain digits
    // still read.
    const Case cases[] = {
        {",", ".", "1.200,5", CellKind::Number, 1200.5},
        {",", ".", "-0,25", CellKind::Number, -0.25},
        {",", ".", "1,2,3", CellKind::Text, 0},
        {",", narrowSpace,
         "1\xE2\x80\xAF"
         "200,5",
         CellKind::Number, 1200.5},
        {",", narrowSpace,
         "1\xE2\x80"
         "200",
         CellKind::Text, 0},                   // a separator cut short
        {",", "", "1.200", CellKind::Text, 0}, // no thousands separator
        {"", "", "1200", CellKind::Number, 1200},
    };
    for (const Case& c : cases) {
        const ClassifiedCell cell = CellClassifier(c.decimal, c.thousands).Classify(c.text);
        EXPECT_EQ(cell.kind, c.kind) << c.text;
        EXPECT_EQ(cell.value, c.value) << c.text;
    }
}

TEST(CellClassifierLocaleTest, TheDefaultReadsTheUserLocalesSeparators) {
    struct Case {
        const char* locale;
        const char* text;
    };
    // Each default CellClassifier is built after SetUserLocale, so it takes the separators just
    // set: ',' as the decimal in de_DE and '.' in en_US.
    for (const Case& c : {Case{"de_DE", "1.234,5"}, Case{"en_US", "1,234.5"}}) {
        platform::text::SetUserLocale(c.locale); // en_US, where the tests run, comes last
        const ClassifiedCell cell = CellClassifier().Classify(c.text);
        EXPECT_EQ(cell.kind, CellKind::Number) << c.locale;
        EXPECT_EQ(cell.value, 1234.5) << c.locale;
    }
}

} // namespace
