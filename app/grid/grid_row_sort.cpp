#include "app/grid/grid_row_sort.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <numeric>
#include <string_view>

namespace {

// Integers in the same order as the doubles, so value keys compare as plain integers.
std::uint64_t OrderedBits(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value + 0.0); // -0 becomes +0
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Eight bytes from `from` on, big-endian and padded with zeros: their order is the texts' order
// as far as those bytes go.
std::uint64_t PrefixBits(std::string_view text, std::size_t from) {
    std::uint64_t bits = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        bits = (bits << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return bits;
}

struct SortEntry {
    std::uint64_t key;  // the part of the cell this pass compares
    std::uint32_t rest; // texts: bytes left from the pass's position, 9 standing for "more"
    std::uint32_t index;
};
using SortEntries = std::vector<SortEntry>;
using EntryIt = SortEntries::iterator;

constexpr std::uint32_t kMoreBytes = 9;

// Sorts by one column at a time, then each run of equal cells by the next column, and the runs
// left at the last column by position. Texts are sorted eight bytes at a time: a pass orders a
// run by the next eight bytes (and the bytes left, which orders a text before its extensions),
// and only the runs that still agree go on to the next eight. Every pass reads each text of its
// run once, in a row, instead of comparing texts pair by pair all over the memory; that keeps
// 50,000 rows well under a tenth of a second.
//
// The kind of comparison is settled for a whole column: deciding per pair would let 9 < 10
// (numbers), "10" < "1a" and "1a" < "9" (texts) form a cycle that no sort can order.
class ColumnwiseRowSort {
public:
    ColumnwiseRowSort(const GridTextStore& texts, const CellClassifier& classifier,
                      std::size_t firstRow, bool ascending)
        : texts_(texts), classifier_(classifier), firstRow_(firstRow),
          rows_(texts.RowCount() - firstRow), lastCol_(texts.ColCount() - 1), ascending_(ascending),
          values_(texts.ColCount()), byValue_(texts.ColCount(), -1) {}

    // The sorted rows' indexes (row - firstRow) in their new order.
    std::vector<std::uint32_t> Order(std::size_t col) {
        SortEntries entries(rows_);
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i] = {0, 0, static_cast<std::uint32_t>(i)};
        SortColumn(entries.begin(), entries.end(), col);
        std::vector<std::uint32_t> order(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            order[i] = entries[i].index;
        return order;
    }

private:
    std::string_view TextOf(std::uint32_t index, std::size_t col) const {
        return texts_.Text(col, firstRow_ + index);
    }

    // Decided on the first cell that is plain text, so text columns are rarely read through.
    bool ByValue(std::size_t col) {
        signed char& known = byValue_[col];
        if (known >= 0)
            return known != 0;
        std::vector<double> values(rows_);
        bool anyNumber = false;
        bool anyDate = false;
        known = 1;
        for (std::size_t i = 0; i < rows_ && known != 0; ++i) {
            const ClassifiedCell cell =
                classifier_.Classify(TextOf(static_cast<std::uint32_t>(i), col));
            values[i] = cell.value;
            switch (cell.kind) {
            case CellKind::Number:
                anyNumber = true;
                break;
            case CellKind::Date:
                anyDate = true;
                break;
            case CellKind::Text:
                known = 0;
                break;
            case CellKind::Empty:
                break;
            }
            if (anyNumber && anyDate)
                known = 0;
        }
        if (known != 0)
            values_[col] = std::move(values);
        return known != 0;
    }

    void SortBy(EntryIt begin, EntryIt end) const {
        const auto less = [](const SortEntry& a, const SortEntry& b) {
            return a.key != b.key ? a.key < b.key : a.rest < b.rest;
        };
        if (ascending_)
            std::sort(begin, end, less);
        else
            std::sort(begin, end,
                      [&](const SortEntry& a, const SortEntry& b) { return less(b, a); });
    }

    // Calls `next` on every run of two or more entries with the same key and rest.
    template <typename Next> void ForEachTie(EntryIt begin, EntryIt end, Next next) {
        for (EntryIt run = begin; run != end;) {
            EntryIt runEnd = std::next(run);
            while (runEnd != end && runEnd->key == run->key && runEnd->rest == run->rest)
                ++runEnd;
            if (runEnd - run > 1)
                next(run, runEnd);
            run = runEnd;
        }
    }

    void SortColumn(EntryIt begin, EntryIt end, std::size_t col) {
        if (!ByValue(col)) {
            SortText(begin, end, col, 0);
            return;
        }
        const std::vector<double>& values = values_[col];
        for (EntryIt entry = begin; entry != end; ++entry)
            *entry = {OrderedBits(values[entry->index]), 0, entry->index};
        SortBy(begin, end);
        ForEachTie(begin, end, [&](EntryIt run, EntryIt runEnd) { NextColumn(run, runEnd, col); });
    }

    // All texts of the run agree in their first `depth` bytes.
    void SortText(EntryIt begin, EntryIt end, std::size_t col, std::size_t depth) {
        // Skip at once the bytes the whole run shares (long equal texts, common beginnings).
        const std::string_view first = TextOf(begin->index, col);
        std::size_t shared = first.size();
        for (EntryIt entry = std::next(begin); entry != end && shared > depth; ++entry) {
            const std::string_view text = TextOf(entry->index, col);
            const std::size_t limit = std::min(shared, text.size());
            std::size_t i = depth;
            while (i < limit && text[i] == first[i])
                ++i;
            shared = i;
        }
        depth = std::max(depth, shared);
        for (EntryIt entry = begin; entry != end; ++entry) {
            const std::string_view text = TextOf(entry->index, col);
            const std::size_t left = text.size() - depth;
            entry->key = PrefixBits(text, depth);
            entry->rest = static_cast<std::uint32_t>(std::min<std::size_t>(left, kMoreBytes));
        }
        SortBy(begin, end);
        ForEachTie(begin, end, [&](EntryIt run, EntryIt runEnd) {
            if (run->rest == kMoreBytes)
                SortText(run, runEnd, col, depth + 8);
            else
                NextColumn(run, runEnd, col); // equal texts
        });
    }

    void NextColumn(EntryIt begin, EntryIt end, std::size_t col) {
        if (col < lastCol_) {
            SortColumn(begin, end, col + 1);
            return;
        }
        std::sort(begin, end, [&](const SortEntry& a, const SortEntry& b) {
            return ascending_ ? a.index < b.index : a.index > b.index;
        });
    }

    const GridTextStore& texts_;
    const CellClassifier& classifier_;
    std::size_t firstRow_;
    std::size_t rows_;
    std::size_t lastCol_;
    bool ascending_;
    std::vector<std::vector<double>> values_; // per column compared by value
    std::vector<signed char> byValue_;        // per column: -1 not yet known
};

} // namespace

std::vector<std::uint32_t> SortedRowOrder(const GridTextStore& texts,
                                          const CellClassifier& classifier, std::size_t firstRow,
                                          std::size_t col, bool ascending) {
    std::vector<std::uint32_t> order(texts.RowCount());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    if (firstRow >= texts.RowCount() || col >= texts.ColCount())
        return order;
    const std::vector<std::uint32_t> sorted =
        ColumnwiseRowSort(texts, classifier, firstRow, ascending).Order(col);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        order[firstRow + i] = static_cast<std::uint32_t>(firstRow + sorted[i]);
    return order;
}
