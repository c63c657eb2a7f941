/*
 * Tests sorting on the Qt grid by header clicks sent through QTest on GridFixture's view. These
 * show that a click reaches the row sort with the user locale's formats. A second click on the
 * sort column reverses it, and a newly clicked column starts ascending. Row tags move with their
 * rows while marks stay at their positions, and OnCanSort can veto a sort. A set of clicks near
 * column borders, drags, turned-off sorting or a single data row must neither sort nor ask
 * OnCanSort.
 */
#include "tests/grid_test_fixture.h"

#include <QTest>
#include <algorithm>
#include <gmock/gmock.h>
#include <string>
#include <vector>

namespace gridtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Rows = std::vector<std::vector<std::string>>;

class GridSortTest : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        // Every test starts with sorting on; the "sorting turned off" attempt shows that clicks do
        // nothing without it.
        grid.SortSettings.Show = true;
    }

    // A left click at the centre of column col's header cell in row 0.
    void ClickHeader(int col) { QTest::mouseClick(View(), Qt::LeftButton, {}, CellCenter(col, 0)); }

    // Reads the first three columns of every data row, skipping the header.
    Rows AllRows() const {
        Rows rows;
        for (int row = 1; row < grid.RowCount(); ++row)
            rows.push_back({grid.GetCell(0, row), grid.GetCell(1, row), grid.GetCell(2, row)});
        return rows;
    }
};

struct ColumnSortCase {
    const char* name;
    std::vector<std::string> texts;
    std::vector<std::string> ascending;
};

// Joins the grid fixture with a test parameter.
class GridColumnSortTest : public GridSortTest,
                           public ::testing::WithParamInterface<ColumnSortCase> {};

TEST_P(GridColumnSortTest, HeaderClickSortsByTheKindOfTheColumn) {
    const ColumnSortCase& test = GetParam();
    Rows rows;
    for (const std::string& text : test.texts)
        rows.push_back({"", text, ""});
    Fill(rows);
    ClickHeader(1);
    EXPECT_THAT(Column(1), ElementsAreArray(test.ascending));
    // A second click on the same column sorts it descending.
    ClickHeader(1);
    std::vector<std::string> descending(test.ascending.rbegin(), test.ascending.rend());
    EXPECT_THAT(Column(1), ElementsAreArray(descending));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridColumnSortTest,
    // The kinds of cells and their order are the row sort's own tests; these show that a header
    // click reaches it with the user locale's formats.
    ::testing::Values(ColumnSortCase{"NumbersWithSignSeparatorsAndEmptyCells",
                                     {"1,200", "-5", "", "300", "0.5", "-12.25"},
                                     {"-12.25", "-5", "", "0.5", "300", "1,200"}},
                      ColumnSortCase{"DatesOfTheLocale",
                                     {"12/1/2023", "3/2/2024", "", "1/15/2024"},
                                     {"", "12/1/2023", "1/15/2024", "3/2/2024"}},
                      ColumnSortCase{"NumbersMixedWithTextAsText",
                                     {"9", "10", "1a", "100"},
                                     {"10", "100", "1a", "9"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(GridSortTest, TiesAreBrokenByTheColumnsToTheRightAndDescendingReversesAll) {
    Fill({{"p", "b", "2"}, {"q", "a", "10"}, {"r", "b", "1"}, {"s", "a", "2"}, {"t", "a", "2"}});
    ClickHeader(1);
    EXPECT_THAT(Column(0), ElementsAre("s", "t", "q", "r", "p"));
    EXPECT_TRUE(grid.SortAscending());
    ClickHeader(1);
    EXPECT_THAT(Column(0), ElementsAre("p", "r", "q", "t", "s"));
    EXPECT_FALSE(grid.SortAscending());
}

TEST_F(GridSortTest, ANewColumnStartsAscendingAndTheFirstSortColumnIsZero) {
    Fill({{"2", "x"}, {"1", "y"}, {"3", "z"}});
    ClickHeader(0); // column 0 is already the ascending sort column: this reverses it
    EXPECT_THAT(Column(0), ElementsAre("3", "2", "1"));
    ClickHeader(1);
    EXPECT_THAT(Column(1), ElementsAre("x", "y", "z"));
    EXPECT_EQ(grid.SortColumn(), 1);
    ClickHeader(0);
    EXPECT_THAT(Column(0), ElementsAre("1", "2", "3"));
}

// Tags 101 to 103 go on rows 1 to 3 and only row 1 is marked.
TEST_F(GridSortTest, MarksStayAtTheirPositionsWhileTagsTravelWithTheRows) {
    Fill({{"", "c"}, {"", "a"}, {"", "b"}});
    for (int row = 1; row <= 3; ++row)
        grid.SetRowTag(row, 100 + row);
    grid.SetRowMarked(1, true);
    ClickHeader(1);
    EXPECT_THAT(Column(1), ElementsAre("a", "b", "c"));
    EXPECT_THAT(MarkedRows(), ElementsAre(1));
    // After sorting, the "a" row from row 2 brings tag 102 to row 1 and "c" takes 101 to row 3,
    // while the mark stays on row 1.
    EXPECT_EQ(grid.RowTag(1), 102);
    EXPECT_EQ(grid.RowTag(2), 103);
    EXPECT_EQ(grid.RowTag(3), 101);
    EXPECT_EQ(grid.RowHeights(1), TITunesStringGrid::DefaultRowHeight);
}

TEST_F(GridSortTest, VetoIsAskedWithTheColumnAndCancelsTheSort) {
    Fill({{"", "b"}, {"", "a"}});
    std::vector<int> asked;
    // The veto gets the clicked column with allow already true; setting it false keeps the rows
    // and sort column 0.
    grid.OnCanSort = [&](int col, bool& allow) {
        asked.push_back(col);
        EXPECT_TRUE(allow);
        allow = false;
    };
    ClickHeader(1);
    EXPECT_THAT(asked, ElementsAre(1));
    EXPECT_THAT(Column(1), ElementsAre("b", "a"));
    EXPECT_EQ(grid.SortColumn(), 0);
}

TEST_F(GridSortTest, ClicksThatDoNotSort) {
    const Rows unsorted = {{"", "b"}, {"", "c"}, {"", "a"}};
    struct Attempt {
        const char* name;
        std::function<void()> act;
    };
    // The left edge of column 2 is column 1's right border; the first two attempts click a pixel
    // or two inside column 1's edges.
    const int border = ColLeft(2);
    const std::vector<Attempt> attempts = {
        {"near the right border",
         [&] { QTest::mouseClick(View(), Qt::LeftButton, {}, HeaderAt(border - 2)); }},
        {"near the left border",
         [&] { QTest::mouseClick(View(), Qt::LeftButton, {}, HeaderAt(ColLeft(1) + 1)); }},
        {"pressed on a cell, released on the header",
         [&] {
             QTest::mousePress(View(), Qt::LeftButton, {}, CellCenter(1, 2));
             QTest::mouseRelease(View(), Qt::LeftButton, {}, CellCenter(1, 0));
         }},
        {"pressed on the header, released on a cell",
         [&] {
             QTest::mousePress(View(), Qt::LeftButton, {}, CellCenter(1, 0));
             QTest::mouseRelease(View(), Qt::LeftButton, {}, CellCenter(1, 2));
         }},
        {"sorting turned off",
         [&] {
             grid.SortSettings.Show = false;
             ClickHeader(1);
             grid.SortSettings.Show = true;
         }},
        {"only one data row",
         [&] {
             // Two rows leave a header and one data row; the count and cells are restored so the
             // next attempt starts alike.
             grid.SetRowCount(2);
             ClickHeader(1);
             grid.SetRowCount(4);
             Fill(unsorted);
         }},
    };
    int asked = 0;
    // Counts veto calls: none of these attempts may reach OnCanSort.
    grid.OnCanSort = [&](int, bool&) { ++asked; };
    for (const Attempt& attempt : attempts) {
        // Each attempt starts from the same unsorted cells.
        Fill(unsorted);
        attempt.act();
        EXPECT_THAT(Column(1), ElementsAre("b", "c", "a")) << attempt.name;
        EXPECT_EQ(asked, 0) << attempt.name;
        EXPECT_EQ(grid.SortColumn(), 0) << attempt.name;
    }
    ClickHeader(1); // the same table does sort on a proper click
    EXPECT_THAT(Column(1), ElementsAre("a", "b", "c"));
}

} // namespace
} // namespace gridtest
