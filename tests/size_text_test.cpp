/*
 * Checks SizeTextOf, which shows a byte count in megabytes with the user locale's decimal
 * separator, switched between two locales for each case.
 */
#include "app/database/size_text.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct SizeCase {
    std::uint64_t bytes;
    const char* pointLocale;
    // The comma-locale form keeps the full general form, as the cases show.
    const char* commaLocale;
};

TEST(SizeTextOfTest, CutsTheGeneralFormAfterTwoDecimals) {
    // Each value is bytes divided by 1048576: 3621468 gives 3.45370101928711, shown as 3.45MB with
    // a point. The point form is cut after two decimals, not rounded: 1048575 gives 0.999999… and
    // shows as 0.99MB.
    const SizeCase cases[] = {
        {3621468, "3.45MB", "3,45370101928711MB"},
        {1572864, "1.5MB", "1,5MB"},
        {2097152, "2MB", "2MB"},
        {5000000, "4.76MB", "4,76837158203125MB"},
        {10485, "0.00MB", "0,00999927520751953MB"},
        {0, "0MB", "0MB"},
        {1, "9.53MB", "9,5367431640625E-7MB"}, // exponent form below 0.0001
        {100, "9.53MB", "9,5367431640625E-5MB"},
        {104, "9.91MB", "9,918212890625E-5MB"},
        {105, "0.00MB", "0,000100135803222656MB"},
        {1048576000, "1000MB", "1000MB"},
        {3000000000ull, "2861.02MB", "2861,02294921875MB"}, // beyond 32 bits
        {18446744073709551615ull, "17592186044416MB", "17592186044416MB"},
        // A 16th digit of exactly 5 rounds the 15th to even, anything beyond it rounds up.
        {1294538259841024ull, "1234567890.01MB", "1234567890,01562MB"},
        {1294538259873792ull, "1234567890.04MB", "1234567890,04688MB"},
        {1294538259841025ull, "1234567890.01MB", "1234567890,01563MB"},
        {1048575, "0.99MB", "0,999999046325684MB"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        platform::text::SetUserLocale("en_US");
        EXPECT_EQ(SizeTextOf(c.bytes), c.pointLocale);
        platform::text::SetUserLocale("de_DE");
        EXPECT_EQ(SizeTextOf(c.bytes), c.commaLocale);
    }
    // The locale is reset to en_US so later tests do not inherit de_DE from the last case.
    platform::text::SetUserLocale("en_US");
}

} // namespace
