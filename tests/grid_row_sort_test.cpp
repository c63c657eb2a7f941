/*
 * Tests SortedRowOrder, which returns every row index of a GridTextStore in sorted order, sorting
 * only from a given first row onward. A CellClassifier decides whether a column compares as
 * numbers, dates or text. TableOf builds stores with a header in row 0, and SortedColumn reads one
 * column in the returned order while checking that the header stays first. Cases with one
 * parameter each cover the kinds of single columns, where descending must be the exact reverse of
 * ascending. Further tests cover ties broken by the columns to the right, first-row and column
 * arguments out of range, and a large random table checked against std::sort.
 */
#include "app/grid/grid_row_sort.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Rows = std::vector<std::vector<std::string>>;

// A header row, then `rows`, in as many columns as the widest row.
GridTextStore TableOf(const Rows& rows) {
    // Starts at 1 so a table with no data rows still has a column.
    std::size_t cols = 1;
    for (const auto& row : rows)
        cols = std::max(cols, row.size());
    GridTextStore store;
    store.SetColCount(cols);
    // One extra row for the header.
    store.SetRowCount(rows.size() + 1);
    for (std::size_t col = 0; col < cols; ++col)
        store.SetText(col, 0, "Header " + std::to_string(col));
    // Cells past the end of a shorter row are not set.
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t col = 0; col < rows[row].size(); ++col)
            store.SetText(col, row + 1, rows[row][col]);
    return store;
}

// Uses '.' as the decimal point and ',' between thousands, as the cases read "0.5" and "1,200" as
// numbers.
const CellClassifier kEnglish(".", ",");

// Column `col` of the data rows after sorting by `sortCol`.
std::vector<std::string> SortedColumn(const GridTextStore& store, std::size_t sortCol,
                                      bool ascending, std::size_t col) {
    // First sorted row 1 keeps the header in row 0.
    const std::vector<std::uint32_t> order = SortedRowOrder(store, kEnglish, 1, sortCol, ascending);
    EXPECT_EQ(order.size(), store.RowCount());
    EXPECT_EQ(order.front(), 0u) << "the header row moved";
    std::vector<std::string> texts;
    // Index 0 is the header, so only the data rows are collected.
    for (std::size_t i = 1; i < order.size(); ++i)
        texts.emplace_back(store.Text(col, order[i]));
    return texts;
}

struct ColumnSortCase {
    const char* name;
    std::vector<std::string> texts;
    std::vector<std::string> ascending;
};

// Prints the case's name in failure messages instead of its strings.
void PrintTo(const ColumnSortCase& test, std::ostream* out) {
    *out << test.name;
}

class GridRowSortColumnTest : public ::testing::TestWithParam<ColumnSortCase> {};

TEST_P(GridRowSortColumnTest, SortsByTheKindOfTheColumnAndDescendingReversesIt) {
    const ColumnSortCase& test = GetParam();
    Rows rows;
    for (const std::string& text : test.texts)
        rows.push_back({text});
    const GridTextStore store = TableOf(rows);
    EXPECT_THAT(SortedColumn(store, 0, true, 0), ElementsAreArray(test.ascending));
    // Descending must be the exact reverse of ascending, including the order of equal values.
    const std::vector<std::string> descending(test.ascending.rbegin(), test.ascending.rend());
    EXPECT_THAT(SortedColumn(store, 0, false, 0), ElementsAreArray(descending));
}

// 32 bytes, four full eight-byte passes shared by every text of that case.
const std::string kLong = "Greatest Hits of the Seventies, ";

// An empty cell counts as 0 in a number column, between -5 and 0.5. Texts with 401 digits still
// order by value, and "9.8MB" is text, so "10.5MB" comes first. Text compares by byte: capitals
// come before small letters, and bytes from 0xC3 sort after 'z'. Embedded zero bytes count as
// characters, so "a" comes before "a\0", which comes before "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, GridRowSortColumnTest,
    ::testing::Values(
        ColumnSortCase{"NumbersByValue", {"10", "9", "100", "2"}, {"2", "9", "10", "100"}},
        ColumnSortCase{"NumbersWithSignSeparatorsAndEmptyCells",
                       {"1,200", "-5", "", "300", "0.5", "-12.25"},
                       {"-12.25", "-5", "", "0.5", "300", "1,200"}},
        ColumnSortCase{"HugeNumbersAtTheEnds",
                       {"5", "-9" + std::string(400, '9'), "1" + std::string(400, '0')},
                       {"-9" + std::string(400, '9'), "5", "1" + std::string(400, '0')}},
        ColumnSortCase{
            "SizeTextsAsText", {"9.8MB", "10.5MB", "1.2MB"}, {"1.2MB", "10.5MB", "9.8MB"}},
        ColumnSortCase{"TextsByCharacterCode",
                       {"beta", "Beta", "", "alpha", "Alpha", "\xC3\xA9t\xC3\xA9", "zoo"},
                       {"", "Alpha", "Beta", "alpha", "beta", "zoo", "\xC3\xA9t\xC3\xA9"}},
        ColumnSortCase{"TextsBeforeTheirExtensions",
                       {"ab", std::string("a\0", 2), "abc", "a", std::string("a\0\0", 3)},
                       {"a", std::string("a\0", 2), std::string("a\0\0", 3), "ab", "abc"}},
        // Past the eight bytes of one pass, and past a beginning every text shares.
        ColumnSortCase{"LongTextsWithSharedBeginnings",
                       {kLong + "Volume 10", kLong + "Volume 9", kLong, kLong + "Volume 1",
                        kLong + "Volume 10 (Live)", kLong + "Volume 10"},
                       {kLong, kLong + "Volume 1", kLong + "Volume 10", kLong + "Volume 10",
                        kLong + "Volume 10 (Live)", kLong + "Volume 9"}},
        ColumnSortCase{"DatesOfTheLocale",
                       {"12/1/2023", "3/2/2024", "", "1/15/2024"},
                       {"", "12/1/2023", "1/15/2024", "3/2/2024"}},
        // A date the short date format does not read counts as 0, as empty cells do.
        ColumnSortCase{"UnreadableDatesAsZero",
                       {"1/15/2024", "1/2/x", "12/1/1969"},
                       {"12/1/1969", "1/2/x", "1/15/2024"}},
        // One text among numbers makes the whole column compare as text, and so do numbers
        // and dates together.
        ColumnSortCase{
            "NumbersMixedWithTextAsText", {"9", "10", "1a", "100"}, {"10", "100", "1a", "9"}},
        ColumnSortCase{
            "NumbersMixedWithDatesAsText", {"5", "1/15/2024", "10"}, {"1/15/2024", "10", "5"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// By column 1, the "a" rows q(10), s(2) and t(2) come first, ordered by column 2 as s, t, q, with
// s before t by row order. Then come the "b" rows r(1) and p(2). Descending reverses even that
// last tie.
TEST(GridRowSortTest, TiesAreBrokenByTheColumnsToTheRightAndDescendingReversesAll) {
    const GridTextStore store = TableOf(
        {{"p", "b", "2"}, {"q", "a", "10"}, {"r", "b", "1"}, {"s", "a", "2"}, {"t", "a", "2"}});
    EXPECT_THAT(SortedColumn(store, 1, true, 0), ElementsAre("s", "t", "q", "r", "p"));
    EXPECT_THAT(SortedColumn(store, 1, false, 0), ElementsAre("p", "r", "q", "t", "s"));
}

// As text, "-0" comes before "0" because '-' has a lower code than '0', and "10" comes before "9".
TEST(GridRowSortTest, EachTieBreakingColumnKeepsTheKindOfTheWholeColumn) {
    // Among the "a" rows column 2 holds numbers only, but the "b" row makes it a text column.
    const GridTextStore store = TableOf(
        {{"p", "a", "10"}, {"q", "a", "9"}, {"r", "b", "x"}, {"s", "a", "-0"}, {"t", "a", "0"}});
    EXPECT_THAT(SortedColumn(store, 1, true, 0), ElementsAre("s", "t", "p", "q", "r"));
}

// With nothing to the right, ties keep row order ascending and reverse descending; sorting by
// column 0 would have given a, m, z.
TEST(GridRowSortTest, ColumnsToTheLeftDoNotBreakTies) {
    const GridTextStore store = TableOf({{"z", "same"}, {"a", "same"}, {"m", "same"}});
    EXPECT_THAT(SortedColumn(store, 1, true, 0), ElementsAre("z", "a", "m"));
    EXPECT_THAT(SortedColumn(store, 1, false, 0), ElementsAre("m", "a", "z"));
}

TEST(GridRowSortTest, EqualValuesOfDifferentTextsAreTies) {
    // "-0", "0" and "0.0" are all zero, so column 1 breaks their tie as a, b, c, while "1,0" reads
    // as ten and comes last.
    const GridTextStore store = TableOf({{"-0", "c"}, {"0", "a"}, {"0.0", "b"}, {"1,0", "d"}});
    EXPECT_THAT(SortedColumn(store, 0, true, 1), ElementsAre("a", "b", "c", "d"));
}

TEST(GridRowSortTest, RowsBeforeTheFirstSortedRowStayAndOutOfRangeLeavesAllInPlace) {
    GridTextStore store;
    store.SetColCount(1);
    store.SetRowCount(5);
    // Rows 0 to 4 hold 9 down to 5.
    for (std::size_t row = 0; row < 5; ++row)
        store.SetText(0, row, std::to_string(9 - row));
    // From first row 2, only rows 2 to 4 (values 7, 6, 5) are sorted, giving 4, 3, 2. A first row
    // of 4 leaves a single row, 5 equals the row count, and column 1 does not exist, so those
    // calls leave every row in place.
    EXPECT_THAT(SortedRowOrder(store, kEnglish, 0, 0, true), ElementsAre(4, 3, 2, 1, 0));
    EXPECT_THAT(SortedRowOrder(store, kEnglish, 2, 0, true), ElementsAre(0, 1, 4, 3, 2));
    EXPECT_THAT(SortedRowOrder(store, kEnglish, 4, 0, true), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_THAT(SortedRowOrder(store, kEnglish, 5, 0, true), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_THAT(SortedRowOrder(store, kEnglish, 1, 1, true), ElementsAre(0, 1, 2, 3, 4));
}

// Many rows against a plain comparison: texts of two letters with long shared beginnings, so
// that runs go through several eight-byte passes, and a number column to break their ties.
TEST(GridRowSortTest, LargeTablesSortAsAPlainComparisonDoes) {
    constexpr std::size_t kRows = 50000;
    // A fixed seed makes the table the same on every run.
    std::mt19937 random(7);
    GridTextStore store;
    store.SetColCount(2);
    store.SetRowCount(kRows + 1);
    std::vector<std::string> words(kRows);
    std::vector<int> numbers(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        // Words of 0 to 23 letters, about one 'b' in eight, so long runs of 'a' are shared;
        // numbers run from -100 to 99.
        const std::size_t length = random() % 24;
        for (std::size_t k = 0; k < length; ++k)
            words[i] += random() % 8 == 0 ? 'b' : 'a';
        numbers[i] = static_cast<int>(random() % 200) - 100;
        store.SetText(0, i + 1, words[i]);
        store.SetText(1, i + 1, std::to_string(numbers[i]));
    }
    for (bool ascending : {true, false}) {
        std::vector<std::uint32_t> expected(kRows);
        std::iota(expected.begin(), expected.end(), std::uint32_t{0});
        std::sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            // Row index comes last in the key, as the final tie-break, and descending reverses the
            // whole key.
            const auto keyA = std::tie(words[a], numbers[a], a);
            const auto keyB = std::tie(words[b], numbers[b], b);
            return ascending ? keyA < keyB : keyB < keyA;
        });
        const std::vector<std::uint32_t> order = SortedRowOrder(store, kEnglish, 1, 0, ascending);
        ASSERT_EQ(order.size(), kRows + 1);
        for (std::size_t i = 0; i < kRows; ++i)
            ASSERT_EQ(order[i + 1], expected[i] + 1)
                << "position " << i << ", ascending " << ascending;
    }
}

} // namespace
