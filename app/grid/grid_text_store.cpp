/*
 * Keeps a table's texts in one growing buffer, with a fixed-size offset-and-length cell for each
 * position, stored row by row. SetText and the shape changes keep liveBytes_ equal to the bytes
 * the cells refer to, so Append can tell how much of the buffer is dead. Append compacts first
 * when the dead bytes exceed both the live bytes and CompactionSlack, or when the next offset
 * would pass the 32-bit limit. ReorderRows moves cells without touching offsets; Compact rewrites
 * every offset, so a view from Text does not outlive a change.
 */
#include "app/grid/grid_text_store.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

void GridTextStore::SetRowCount(std::size_t count) {
    // Cells are row-major, so cutting rows drops the tail of cells_. For example, with 3 columns
    // and shrinking to 2 rows, cells 0..5 stay and the lengths of cells 6 onward leave liveBytes_.
    // When growing, the loop is empty and resize adds zero-length cells.
    const std::size_t kept = count * colCount_;
    for (std::size_t i = kept; i < cells_.size(); ++i)
        liveBytes_ -= cells_[i].length;
    // std::vector grows its capacity geometrically, so adding rows one by one stays linear.
    cells_.resize(kept);
    rowCount_ = count;
}

void GridTextStore::SetColCount(std::size_t count) {
    // A new width shifts every cell's index, so the cells are laid out again. For example, going
    // from 3 to 2 columns, row 1 column 1 moves from index 4 to index 3, and column 2's length
    // leaves the live count. Added columns stay default, empty cells.
    std::vector<Cell> cells(rowCount_ * count);
    for (std::size_t row = 0; row < rowCount_; ++row) {
        for (std::size_t col = 0; col < colCount_; ++col) {
            const Cell& cell = cells_[row * colCount_ + col];
            if (col < count)
                cells[row * count + col] = cell;
            else
                liveBytes_ -= cell.length;
        }
    }
    cells_ = std::move(cells);
    colCount_ = count;
}

void GridTextStore::SetText(std::size_t col, std::size_t row, std::string_view text) {
    Cell& cell = cells_[row * colCount_ + col];
    // The old text turns dead before anything is appended, so the slack check in Append already
    // counts it. If Append throws, the cell stays empty.
    liveBytes_ -= cell.length;
    cell = Cell{};
    if (text.empty())
        return;
    // A text taken from this store would move while the buffer grows or is compacted.
    const std::less<const char*> before;
    // std::less gives a total order on pointers even across unrelated arrays, which built-in <
    // does not. A view inside texts_ is first copied to a std::string, because compaction or
    // growth would move the bytes it points at.
    const bool own =
        !before(text.data(), texts_.data()) && before(text.data(), texts_.data() + texts_.size());
    cell = own ? Append(std::string(text)) : Append(text);
}

GridTextStore::Cell GridTextStore::Append(std::string_view text) {
    constexpr std::size_t kLargestOffset = std::numeric_limits<std::uint32_t>::max();
    // For example, with 3 MiB stored and 1 MiB live, 2 MiB are unused. That is more than max(1
    // MiB, CompactionSlack of 1 MiB), so the buffer is compacted.
    const std::size_t unused = texts_.size() - liveBytes_;
    if (unused > std::max(liveBytes_, CompactionSlack) ||
        texts_.size() + text.size() > kLargestOffset)
        Compact();
    // Compaction can still leave too little room for the text, so the limit is checked again after
    // it.
    if (texts_.size() + text.size() > kLargestOffset)
        throw std::length_error("The texts of the table exceed 4 GB");
    const Cell cell{static_cast<std::uint32_t>(texts_.size()),
                    static_cast<std::uint32_t>(text.size())};
    texts_.append(text);
    liveBytes_ += text.size();
    return cell;
}

// Drops the bytes of replaced and cut texts; the texts in use keep their row order.
void GridTextStore::Compact() {
    std::string texts;
    // The new buffer holds exactly the live bytes, so this one reservation is its final size.
    texts.reserve(liveBytes_);
    for (Cell& cell : cells_) {
        if (cell.length == 0)
            continue;
        const std::size_t offset = texts.size();
        texts.append(texts_, cell.offset, cell.length);
        cell.offset = static_cast<std::uint32_t>(offset);
    }
    texts_ = std::move(texts);
}

void GridTextStore::Clear() {
    // Zero-length cells and an empty buffer keep liveBytes_ at 0, consistent with the cells.
    std::fill(cells_.begin(), cells_.end(), Cell{});
    texts_.clear();
    liveBytes_ = 0;
}

void GridTextStore::ReorderRows(const std::vector<std::uint32_t>& order) {
    // Only the cells move; their texts stay where they are in the buffer.
    if (order.size() != rowCount_)
        throw std::invalid_argument("A new row order of " + std::to_string(order.size()) +
                                    " rows for a table of " + std::to_string(rowCount_));
    std::vector<Cell> reordered(cells_.size());
    const auto width = static_cast<std::ptrdiff_t>(colCount_);
    for (std::size_t to = 0; to < rowCount_; ++to) {
        // Only the range of each index is checked. That every row appears once is left to the
        // caller.
        if (order[to] >= rowCount_)
            throw std::invalid_argument("Row " + std::to_string(order[to]) +
                                        " in a new order for a table of " +
                                        std::to_string(rowCount_) + " rows");
        // Copies one row of colCount_ cells. For example, with 4 columns, order[2] == 5 copies
        // cells 20..23 to positions 8..11.
        std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(order[to]) * width, colCount_,
                    reordered.begin() + static_cast<std::ptrdiff_t>(to) * width);
    }
    cells_ = std::move(reordered);
}
