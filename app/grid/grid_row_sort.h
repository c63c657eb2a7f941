#pragma once

#include "app/grid/cell_classifier.h"
#include "app/grid/grid_text_store.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The order of the table's rows after sorting rows `firstRow` on by column `col`: order[i] is
// the row whose texts belong at row i; rows before `firstRow` keep their places.
//
// Equal cells are ordered by the columns to the right in turn, then by their rows' positions;
// descending reverses all of it. A column whose filled cells are all numbers, or all dates,
// compares by value with empty cells as 0; any other column compares its texts byte by byte.
std::vector<std::uint32_t> SortedRowOrder(const GridTextStore& texts,
                                          const CellClassifier& classifier, std::size_t firstRow,
                                          std::size_t col, bool ascending);
