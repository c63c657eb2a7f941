/*
 * Tests of the string grid model that GridFixture provides: row and column counts that shrink and
 * regrow, reads and writes outside the table, what ClearCells empties and keeps, and how row tags
 * and row marks fare when rows are cut and come back. The checks assume the fixture's grid starts
 * with 3 columns and 11 rows, row 0 being the header.
 */
#include "tests/grid_test_fixture.h"

#include <gmock/gmock.h>
#include <stdexcept>

namespace gridtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using GridModelTest = GridFixture;

// A row count below 1 becomes 1, so 0 and -7 both keep only the header row with its text and
// height; growing to 5 adds rows with the default height and no text, so row 3's old text is gone
// for good.
TEST_F(GridModelTest, RowCountOfOneKeepsTheHeaderAndLaterGrowthAddsEmptyRows) {
    grid.SetCell(1, 0, "Title");
    grid.SetRowHeights(0, 16);
    grid.SetCell(1, 3, "old text");

    grid.SetRowCount(0);
    EXPECT_EQ(grid.RowCount(), 1);
    grid.SetRowCount(-7);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.GetCell(1, 0), "Title");
    EXPECT_EQ(grid.RowHeights(0), 16);

    grid.SetCell(1, 1, "beyond the last row"); // dropped: the table does not grow by writing
    EXPECT_EQ(grid.RowCount(), 1);

    grid.SetRowCount(5);
    EXPECT_EQ(grid.RowCount(), 5);
    for (int row = 1; row < 5; ++row) {
        EXPECT_EQ(grid.RowHeights(row), TITunesStringGrid::DefaultRowHeight) << row;
        EXPECT_EQ(grid.GetCell(1, row), "") << row;
    }
    EXPECT_EQ(grid.GetCell(1, 0), "Title");
}

TEST_F(GridModelTest, ReadsOutsideTheTableGiveEmptyTextAndWritesAreDropped) {
    grid.SetCell(2, 10, "last cell");
    // Each position lies one step past one bound of the 3-by-11 table, or far past both: the write
    // must vanish and the read must give empty text.
    for (auto [col, row] : {std::pair{-1, 1}, {3, 1}, {1, -1}, {1, 11}, {500, 500}}) {
        grid.SetCell(col, row, "x");
        EXPECT_EQ(grid.GetCell(col, row), "") << col << "," << row;
    }
    EXPECT_EQ(grid.GetCell(2, 10), "last cell");
    EXPECT_EQ(grid.RowCount(), 11);
    EXPECT_EQ(grid.ColCount(), 3);
}

// Column 2's text is lost at the cut and comes back empty when the column count grows again, while
// column 0 keeps its text.
TEST_F(GridModelTest, ColumnCountShrinkDropsTextsAndRegrowthShowsThemEmpty) {
    grid.SetCell(2, 1, "third");
    grid.SetCell(0, 1, "first");
    grid.SetColCount(2);
    EXPECT_EQ(grid.GetCell(2, 1), "");
    grid.SetColCount(4);
    EXPECT_EQ(grid.GetCell(2, 1), "");
    EXPECT_EQ(grid.GetCell(0, 1), "first");
    grid.SetCell(3, 1, "fourth");
    EXPECT_EQ(grid.GetCell(3, 1), "fourth");
}

// Only texts go: marks, the row count, the column width and the row height all stay.
TEST_F(GridModelTest, ClearCellsEmptiesEveryTextButKeepsMarksAndSizes) {
    grid.SetCell(1, 0, "Header");
    grid.SetCell(1, 2, "two");
    grid.SetCell(2, 5, "five");
    grid.SetRowHeights(5, 30);
    SetMarks({2, 5});

    grid.ClearCells();

    EXPECT_EQ(grid.GetCell(1, 0), "");
    EXPECT_EQ(grid.GetCell(1, 2), "");
    EXPECT_EQ(grid.GetCell(2, 5), "");
    EXPECT_THAT(MarkedRows(), ElementsAre(2, 5));
    EXPECT_EQ(grid.RowCount(), 11);
    EXPECT_EQ(grid.ColWidths(2), 100);
    EXPECT_EQ(grid.RowHeights(5), 30);
}

// Tags go with their rows: the cut to 5 rows resets row 9's tag while row 2's survives, ClearCells
// resets all of them, and row -1 reads 0 rather than raising.
TEST_F(GridModelTest, RowTagsAreClearedWithTheTextsAndByRegrowth) {
    grid.SetRowTag(2, 42);
    grid.SetRowTag(9, 7);
    grid.SetRowTag(11, 5); // beyond the last row: dropped
    EXPECT_EQ(grid.RowTag(2), 42);
    grid.SetRowCount(5);
    grid.SetRowCount(11);
    EXPECT_EQ(grid.RowTag(2), 42);
    EXPECT_EQ(grid.RowTag(9), 0);
    grid.ClearCells();
    EXPECT_EQ(grid.RowTag(2), 0);
    EXPECT_EQ(grid.RowTag(-1), 0);
}

// Marks outlive a cut: at 4 rows MarkedRows hides rows 4 to 10 while MarkedRowCount still counts
// ten, and regrowth to 12 rows shows them all again.
TEST_F(GridModelTest, MarksOfCutRowsReturnWhenTheRowsComeBack) {
    grid.MarkRows(1, 10);
    EXPECT_EQ(grid.MarkedRowCount(), 10);

    grid.SetRowCount(4);
    EXPECT_EQ(grid.MarkedRowCount(), 10);
    EXPECT_THAT(MarkedRows(), ElementsAre(1, 2, 3));

    grid.SetRowCount(12);
    EXPECT_EQ(grid.MarkedRowCount(), 10);
    EXPECT_THAT(MarkedRows(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
}

// Rows 11 to 13 do not exist, so those marks are not kept for later: growing to 20 rows still
// shows two.
TEST_F(GridModelTest, MarkRowsSkipsPositionsBeyondTheLastRow) {
    grid.MarkRows(9, 5);
    EXPECT_THAT(MarkedRows(), ElementsAre(9, 10));
    EXPECT_EQ(grid.MarkedRowCount(), 2);
    grid.SetRowCount(20);
    EXPECT_THAT(MarkedRows(), ElementsAre(9, 10));
}

// Both the reading and the setting call must raise this exact text for each row outside 0..10 and
// leave no mark; the end rows 0 and 10 are accepted.
TEST_F(GridModelTest, RowsOutsideTheTableRaiseInvalidRowAccessed) {
    for (int row : {-1, 11, 1000}) {
        for (bool setting : {false, true}) {
            try {
                if (setting)
                    grid.SetRowMarked(row, true);
                else
                    (void)grid.IsRowMarked(row);
                // Reached only when the call returned instead of throwing.
                ADD_FAILURE() << "no error for row " << row;
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Invalid row accessed") << row;
            }
        }
    }
    EXPECT_EQ(grid.MarkedRowCount(), 0);
    EXPECT_NO_THROW(grid.SetRowMarked(0, false));
    EXPECT_NO_THROW(grid.SetRowMarked(10, true));
}

// A mark is a yes or no per row, never counted twice.
TEST_F(GridModelTest, SettingAMarkTwiceCountsItOnce) {
    grid.SetRowMarked(4, true);
    grid.SetRowMarked(4, true);
    EXPECT_EQ(grid.MarkedRowCount(), 1);
    grid.SetRowMarked(4, false);
    grid.SetRowMarked(4, false);
    EXPECT_EQ(grid.MarkedRowCount(), 0);
    EXPECT_THAT(MarkedRows(), IsEmpty());
}

// Fifty thousand growths by one row each; the spot checks show no text written earlier was lost to
// a later growth.
TEST_F(GridModelTest, GrowingOneRowAtATimeKeepsEveryText) {
    constexpr int kRows = 50000;
    grid.SetRowCount(1);
    for (int row = 1; row <= kRows; ++row) {
        grid.SetRowCount(row + 1);
        grid.SetRowHeights(row, 16);
        grid.SetCell(1, row, std::to_string(row));
    }
    ASSERT_EQ(grid.RowCount(), kRows + 1);
    for (int row : {1, 2, 12345, kRows})
        EXPECT_EQ(grid.GetCell(1, row), std::to_string(row));
    EXPECT_EQ(grid.RowHeights(kRows), 16);
}

} // namespace
} // namespace gridtest
