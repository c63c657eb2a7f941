#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The texts of a table of rows and columns: every text in one buffer, each cell an offset and a
// length into it, so 50,000 rows cost no allocation per cell and reordering rows moves small
// cells only. Texts replaced or cut off leave their bytes behind until the buffer is compacted,
// which happens once they outweigh the texts in use and CompactionSlack.
class GridTextStore {
public:
    static constexpr std::size_t CompactionSlack = std::size_t{1} << 20;

    std::size_t RowCount() const { return rowCount_; }
    std::size_t ColCount() const { return colCount_; }
    // New cells are empty; the texts of cut cells are dropped.
    void SetRowCount(std::size_t count);
    void SetColCount(std::size_t count);

    // `col` and `row` must lie inside the table. The view is valid until the next change of the
    // texts or the shape.
    std::string_view Text(std::size_t col, std::size_t row) const {
        const Cell& cell = cells_[row * colCount_ + col];
        return std::string_view(texts_.data() + cell.offset, cell.length);
    }
    // `text` may be a view of a text of this store. Throws std::length_error when the texts in
    // use would exceed 4 GB.
    void SetText(std::size_t col, std::size_t row, std::string_view text);
    // Empties every cell; the shape stays.
    void Clear();

    // Row i receives the texts row `order[i]` had; `order` holds every row once.
    void ReorderRows(const std::vector<std::uint32_t>& order);

    // The buffer's size, replaced texts included, and the bytes cells refer to.
    std::size_t StoredBytes() const { return texts_.size(); }
    std::size_t LiveBytes() const { return liveBytes_; }

private:
    struct Cell {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    Cell Append(std::string_view text);
    void Compact();

    std::size_t rowCount_ = 0;
    std::size_t colCount_ = 0;
    std::vector<Cell> cells_;   // RowCount × ColCount, row by row
    std::string texts_;         // the cells' texts, one after another
    std::size_t liveBytes_ = 0; // bytes of texts_ that cells refer to
};
