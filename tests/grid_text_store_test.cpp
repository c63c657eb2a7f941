/*
 * Tests of GridTextStore, a table of texts addressed by column and row. LiveBytes counts the bytes
 * of the texts the cells hold now; StoredBytes counts every byte kept, including texts since
 * replaced, until a compaction drops those. The tests check how shrinking, growing, Clear and
 * ReorderRows change the cells and both counts, that row orders not fitting the table are refused
 * without change, and that the latest texts survive compactions, even a text copied from the
 * store's own cell.
 */
#include "app/grid/grid_text_store.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every cell's text, row by row.
std::vector<std::string> AllTexts(const GridTextStore& store) {
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < store.RowCount(); ++row)
        for (std::size_t col = 0; col < store.ColCount(); ++col)
            texts.emplace_back(store.Text(col, row));
    return texts;
}

// Two columns by three rows, each cell a two-byte text named by its column letter and row: 12 live
// bytes.
GridTextStore TwoByThree() {
    GridTextStore store;
    store.SetColCount(2);
    store.SetRowCount(3);
    store.SetText(0, 0, "a0");
    store.SetText(1, 0, "b0");
    store.SetText(0, 1, "a1");
    store.SetText(1, 1, "b1");
    store.SetText(0, 2, "a2");
    store.SetText(1, 2, "b2");
    return store;
}

TEST(GridTextStoreTest, ShrinkingDropsTextsAndGrowingAddsEmptyCells) {
    GridTextStore store = TwoByThree();
    EXPECT_EQ(store.LiveBytes(), 12u);

    // Dropping column 1 takes b0, b1 and b2 with it: 12 - 6 = 6 live bytes; regrowing to 3 columns
    // brings back only empty cells.
    store.SetColCount(1);
    EXPECT_THAT(AllTexts(store), ElementsAre("a0", "a1", "a2"));
    EXPECT_EQ(store.LiveBytes(), 6u);
    store.SetColCount(3);
    EXPECT_THAT(AllTexts(store), ElementsAre("a0", "", "", "a1", "", "", "a2", "", ""));

    // Cutting row 2 takes a2 with it: 6 - 2 = 4.
    store.SetRowCount(2);
    EXPECT_EQ(store.LiveBytes(), 4u);
    store.SetRowCount(3);
    EXPECT_THAT(AllTexts(store), ElementsAre("a0", "", "", "a1", "", "", "", "", ""));
    EXPECT_EQ(store.RowCount(), 3u);
    EXPECT_EQ(store.ColCount(), 3u);
}

TEST(GridTextStoreTest, ReplacedAndEmptiedTextsLeaveTheLiveBytes) {
    GridTextStore store = TwoByThree();
    // Stored bytes are the 12 first written plus 6 for "longer", 18 in all; the empty text adds
    // none, and a1 and b2 still count as stored though no cell holds them. Live bytes are 2 + 2 +
    // 6 + 2 + 2 + 0 = 14.
    store.SetText(0, 1, "longer");
    store.SetText(1, 2, "");
    EXPECT_THAT(AllTexts(store), ElementsAre("a0", "b0", "longer", "b1", "a2", ""));
    EXPECT_EQ(store.LiveBytes(), 14u);
    EXPECT_EQ(store.StoredBytes(), 18u); // replaced bytes stay until a compaction
}

TEST(GridTextStoreTest, ClearEmptiesEveryCellAndKeepsTheShape) {
    GridTextStore store = TwoByThree();
    // Unlike replacing, Clear brings the stored bytes to 0 as well, and the shape stays writable.
    store.Clear();
    EXPECT_THAT(AllTexts(store), ElementsAre("", "", "", "", "", ""));
    EXPECT_EQ(store.StoredBytes(), 0u);
    EXPECT_EQ(store.LiveBytes(), 0u);
    store.SetText(1, 2, "again");
    EXPECT_EQ(store.Text(1, 2), "again");
}

TEST(GridTextStoreTest, ReorderRowsMovesWholeRows) {
    GridTextStore store = TwoByThree();
    // Row i of the new table is old row order[i], so {2, 0, 1} puts old row 2 first; later writes
    // go by the new positions.
    store.ReorderRows({2, 0, 1});
    EXPECT_THAT(AllTexts(store), ElementsAre("a2", "b2", "a0", "b0", "a1", "b1"));
    store.SetText(1, 0, "new");
    EXPECT_THAT(AllTexts(store), ElementsAre("a2", "new", "a0", "b0", "a1", "b1"));
}

TEST(GridTextStoreTest, ReorderRowsRefusesOrdersThatDoNotFitTheTable) {
    GridTextStore store = TwoByThree();
    struct Case {
        std::vector<std::uint32_t> order;
        const char* message;
    };
    // The orders have too few rows, too many, or an index past the last row; each is refused with
    // invalid_argument, and the final check shows the table unchanged after all three.
    const Case cases[] = {
        {{0, 1}, "A new row order of 2 rows for a table of 3"},
        {{0, 1, 2, 0}, "A new row order of 4 rows for a table of 3"},
        {{0, 3, 1}, "Row 3 in a new order for a table of 3 rows"},
    };
    for (const Case& c : cases) {
        try {
            store.ReorderRows(c.order);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
    EXPECT_THAT(AllTexts(store), ElementsAre("a0", "b0", "a1", "b1", "a2", "b2"));
}

TEST(GridTextStoreTest, RewrittenCellsKeepTheirLatestTextsThroughCompactions) {
    // Enough rewriting of long texts that the store drops the replaced ones many times, some
    // texts copied from the store's own cells, rows cut off and moved in between.
    GridTextStore store;
    // Three columns by 11 rows give 33 cells; expected[i] mirrors cell (i % 3, i / 3), so index 7
    // is column 1, row 2.
    store.SetColCount(3);
    store.SetRowCount(11);
    std::vector<std::string> expected(33);
    const auto at = [](std::size_t i) { return std::pair{i % 3, i / 3}; };
    std::size_t compactions = 0;
    for (std::size_t step = 0; step < 6000; ++step) {
        // 7 and 33 share no factor, so each run of 33 steps writes every cell once.
        const std::size_t target = (step * 7) % 33;
        const auto [col, row] = at(target);
        const std::size_t storedBefore = store.StoredBytes();
        if (step % 5 == 4) {
            // The source can be the target itself: at step 99 both 693 % 33 and 1089 % 33 are 0.
            const std::size_t source = (step * 11) % 33;
            const auto [fromCol, fromRow] = at(source);
            store.SetText(col, row, store.Text(fromCol, fromRow));
            expected[target] = expected[source];
        } else {
            // Step 0 writes 500 letters 'a' followed by "0", 501 bytes; lengths cycle from 500 to
            // 799 plus the digits.
            std::string text(500 + step % 300, static_cast<char>('a' + step % 26));
            text += std::to_string(step);
            store.SetText(col, row, text);
            expected[target] = text;
        }
        // Stored bytes grew by less than the new text, so replaced bytes were dropped on the way.
        if (store.StoredBytes() < storedBefore + expected[target].size())
            ++compactions;
        if (step == 3000) {
            store.SetRowCount(6); // cut rows leave their texts behind too
            store.SetRowCount(11);
            for (std::size_t i = 18; i < 33; ++i)
                expected[i].clear();
        }
        if (step % 1000 == 500) { // the last row first, the rest one down
            std::vector<std::uint32_t> order{10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
            store.ReorderRows(order);
            // Reverse rotation by 3 moves the last row's three cells to the front, as the order
            // moving row 10 first does to the store.
            std::rotate(expected.rbegin(), expected.rbegin() + 3, expected.rend());
        }
        std::size_t live = 0;
        for (const std::string& text : expected)
            live += text.size();
        ASSERT_EQ(store.LiveBytes(), live) << step;
        // About 4 MB are written, while the texts in use stay far below CompactionSlack.
        ASSERT_LE(store.StoredBytes(), 2 * GridTextStore::CompactionSlack) << step;
    }
    EXPECT_GT(compactions, 1u);
    for (std::size_t i = 0; i < 33; ++i) {
        const auto [col, row] = at(i);
        ASSERT_EQ(store.Text(col, row), expected[i]) << col << "," << row;
    }
}

TEST(GridTextStoreTest, ATextOfTheStoreSurvivesTheCompactionItsCopyStarts) {
    // More than CompactionSlack of replaced bytes: the next text stored compacts first.
    GridTextStore store;
    store.SetColCount(2);
    store.SetRowCount(1);
    const std::string big(GridTextStore::CompactionSlack, 'x');
    const std::string kept = std::string(700000, 'k') + "end";
    store.SetText(0, 0, kept);
    for (int i = 0; i < 2; ++i)
        store.SetText(1, 0, big);
    store.SetText(1, 0, "");
    const std::size_t before = store.StoredBytes();
    // The text passed in is read from cell (0, 0) of this same store; StoredBytes falling below
    // its value before shows the write compacted, and both cells must still hold kept afterwards.
    store.SetText(1, 0, store.Text(0, 0));
    EXPECT_LT(store.StoredBytes(), before);
    EXPECT_EQ(store.Text(1, 0), kept);
    EXPECT_EQ(store.Text(0, 0), kept);
}

} // namespace
