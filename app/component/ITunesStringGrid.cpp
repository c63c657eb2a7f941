/*
 * Implements a scrollable table of UTF-8 strings on a scroll area: row 0 is the header, and data
 * rows start at 1. Texts, row tags, row heights and column widths are sized together; painting,
 * hit tests and keys all walk these widths and heights. The vertical bar counts rows (value 0
 * means row 1 at the top) and the horizontal bar counts pixels. Layout and repaints are deferred
 * through dirty flags and queued calls. Mouse and keys move a cursor cell and an anchor that
 * together bound the selection, keep per-row marks for disjunct selection, and sort rows on header
 * clicks.
 */
#include "app/component/ITunesStringGrid.h"

#include "app/component/MiddleElision.h"
#include "app/grid/grid_row_sort.h"
#include "platform/ui/design_fonts.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string_view>

namespace {

// A press or release this close to a header border belongs to the border, not the cell.
constexpr int kBorderZone = 4;
// Inset of text from each side of a cell; also the gap between the sort arrow and the cell's right
// edge.
constexpr int kTextMargin = 2;
// Pixel width of the sort triangle, which is also taken off the header text's width.
constexpr int kArrowWidth = 7;

// Builds a 9-pixel-wide strip with one grey per pixel row, tiled across each header cell. Its
// height is the table's length, so it varies only from top to bottom.
QPixmap MakeHeaderPicture() {
    static constexpr int kGreys[] = {255, 249, 245, 242, 241, 242, 240, 232,
                                     236, 242, 243, 247, 249, 254, 255};
    constexpr int kWidth = 9;
    constexpr int kHeight = static_cast<int>(std::size(kGreys));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, qRgb(kGreys[y], kGreys[y], kGreys[y]));
    return QPixmap::fromImage(image);
}

// Light top and left edges over shadowed bottom and right edges look raised; down swaps the two
// colours, so the cell looks pressed.
void PaintButtonFrame(QPainter& painter, const QRect& cell, bool down) {
    const QColor light(255, 255, 255);
    const QColor shadow(160, 160, 160);
    painter.setPen(down ? shadow : light);
    painter.drawLine(cell.topLeft(), cell.topRight());
    painter.drawLine(cell.topLeft(), cell.bottomLeft());
    painter.setPen(down ? light : shadow);
    painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    painter.drawLine(cell.topRight(), cell.bottomRight());
}

// Draws a 7-pixel triangle ending kTextMargin + 1 pixels inside the right edge, 4 pixels tall
// around the middle. For a cell whose right is 99: right = 96, left = 90, apex x = 93. Ascending
// points up.
void PaintSortArrow(QPainter& painter, const QRect& cell, bool ascending, const QColor& color) {
    const int right = cell.right() - kTextMargin - 1;
    const int left = right - kArrowWidth + 1;
    const int middle = cell.top() + cell.height() / 2;
    const int half = kArrowWidth / 2;
    QPolygon triangle;
    if (ascending)
        triangle << QPoint(left, middle + 2) << QPoint(right, middle + 2)
                 << QPoint(left + half, middle - 2);
    else
        triangle << QPoint(left, middle - 2) << QPoint(right, middle - 2)
                 << QPoint(left + half, middle + 2);
    painter.setPen(color);
    painter.setBrush(color);
    painter.drawPolygon(triangle);
    painter.setBrush(Qt::NoBrush);
}

} // namespace

// Starts with five columns and five rows: the header plus data rows 1 to 4. The header colour
// comes from the palette, while the selection and band colours are fixed.
TITunesStringGrid::TITunesStringGrid(QWidget* parent)
    : QAbstractScrollArea(parent), headerColor_(palette().color(QPalette::Button)),
      selectionColor_(215, 228, 242), primaryBandColor_(237, 243, 254),
      headerPicture_(MakeHeaderPicture()) {
    setFont(platform::ui::TableFont());
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking lets mouseMoveEvent switch to the resize pointer over a header border without a
    // button held.
    viewport()->setMouseTracking(true);
    // paintEvent fills the dirty area itself, so Qt need not erase it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The vertical bar counts rows, so one step scrolls one row.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
    // Any scroll changes what is shown, so both bars trigger a coalesced repaint.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { RequestRepaint(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { RequestRepaint(); });
    SetColCount(5);
    SetRowCount(5);
}

void TITunesStringGrid::SetRowCount(int count) {
    // At least one row remains, which rowHeights_.front() in HeaderHeight relies on.
    count = std::max(1, count);
    if (count == RowCount())
        return;
    // New rows get tag 0 and DefaultRowHeight; shrinking drops tags and heights from the end.
    texts_.SetRowCount(static_cast<std::size_t>(count));
    rowTags_.resize(static_cast<std::size_t>(count), 0);
    rowHeights_.resize(static_cast<std::size_t>(count), DefaultRowHeight);
    // Shrinking can leave the cursor or anchor past the last row.
    ClampCursor();
    // The row count feeds the vertical scroll range.
    InvalidateLayout();
}

void TITunesStringGrid::SetColCount(int count) {
    count = std::max(1, count);
    if (count == ColCount())
        return;
    texts_.SetColCount(static_cast<std::size_t>(count));
    colWidths_.resize(static_cast<std::size_t>(count), DefaultColWidth);
    // Cursor and anchor columns are pulled back in range; column 0 is allowed, unlike row 0.
    currentCol_ = std::min(currentCol_, count - 1);
    anchorCol_ = std::min(anchorCol_, count - 1);
    InvalidateLayout();
}

// An out-of-range column reads as width 0, the same as a hidden one.
int TITunesStringGrid::ColWidths(int col) const {
    return col >= 0 && col < ColCount() ? colWidths_[static_cast<std::size_t>(col)] : 0;
}

void TITunesStringGrid::SetColWidths(int col, int pixels) {
    if (col < 0 || col >= ColCount())
        return;
    int& width = colWidths_[static_cast<std::size_t>(col)];
    // Negative widths become 0. A zero-width column is skipped by ColAtX, painting, border
    // grabbing and Left/Right keys.
    pixels = std::max(0, pixels);
    if (width == pixels)
        return;
    width = pixels;
    InvalidateLayout();
}

int TITunesStringGrid::RowHeights(int row) const {
    return row >= 0 && row < RowCount() ? rowHeights_[static_cast<std::size_t>(row)] : 0;
}

// Row 0 here sets the header's height.
void TITunesStringGrid::SetRowHeights(int row, int pixels) {
    if (row < 0 || row >= RowCount())
        return;
    int& height = rowHeights_[static_cast<std::size_t>(row)];
    pixels = std::max(0, pixels);
    if (height == pixels)
        return;
    height = pixels;
    InvalidateLayout();
}

// Copies the text; CellText returns a view into the grid's storage instead.
std::string TITunesStringGrid::GetCell(int col, int row) const {
    return std::string(CellText(col, row));
}

std::string_view TITunesStringGrid::CellText(int col, int row) const {
    // Out-of-range cells read as empty and are never written.
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
        return {};
    return texts_.Text(static_cast<std::size_t>(col), static_cast<std::size_t>(row));
}

void TITunesStringGrid::SetCell(int col, int row, std::string_view text) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
        return;
    // Writing empty to an empty cell skips the store and the repaint.
    if (text.empty() && CellText(col, row).empty())
        return;
    texts_.SetText(static_cast<std::size_t>(col), static_cast<std::size_t>(row), text);
    RequestRepaint();
}

// Texts are cleared and tags go to 0; marks, heights and widths are left as they are.
void TITunesStringGrid::ClearCells() {
    texts_.Clear();
    std::fill(rowTags_.begin(), rowTags_.end(), 0);
    RequestRepaint();
}

std::int64_t TITunesStringGrid::RowTag(int row) const {
    return row >= 0 && row < RowCount() ? rowTags_[static_cast<std::size_t>(row)] : 0;
}

void TITunesStringGrid::SetRowTag(int row, std::int64_t tag) {
    if (row >= 0 && row < RowCount())
        rowTags_[static_cast<std::size_t>(row)] = tag;
}

// Unlike the other row accessors, this one throws std::runtime_error for a row outside
// 0..RowCount()-1.
bool TITunesStringGrid::IsRowMarked(int row) const {
    CheckRow(row);
    return MarkAt(row);
}

void TITunesStringGrid::SetRowMarked(int row, bool marked) {
    CheckRow(row);
    // A repaint is needed only if the mark changed and the row is on screen, and then only its
    // strip.
    if (PutMark(row, marked)) {
        const QRect rect = RowRectInView(row);
        if (!rect.isNull())
            viewport()->update(rect);
    }
}

void TITunesStringGrid::MarkRows(int firstRow, int count) {
    // The sum is done in 64 bits so a large count cannot overflow int. A negative start is raised
    // to 0: firstRow 3 and count 10 on 6 rows marks rows 3 to 5.
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{firstRow} + count, RowCount());
    for (std::int64_t row = std::max(firstRow, 0); row < end; ++row)
        PutMark(static_cast<int>(row), true);
    RequestRepaint();
}

// Paints at once instead of waiting for the queued update.
void TITunesStringGrid::Refresh() {
    EnsureLayout();
    viewport()->repaint();
}

int TITunesStringGrid::SelectionTopRow() const {
    // Without goRangeSelect the selection is just the cursor row. With it, anchor 7 and cursor 3
    // give rows 3 to 7.
    return HasOption(goRangeSelect) ? std::min(anchorRow_, currentRow_) : currentRow_;
}

int TITunesStringGrid::SelectionBottomRow() const {
    return HasOption(goRangeSelect) ? std::max(anchorRow_, currentRow_) : currentRow_;
}

int TITunesStringGrid::TopRow() const {
    // Bar value 0 puts row 1 first below the header.
    return 1 + verticalScrollBar()->value();
}

void TITunesStringGrid::SetOption(GridOption option, bool on) {
    // options_ is a bit set; option is added or removed.
    options_ = on ? (options_ | option) : (options_ & ~static_cast<unsigned>(option));
    // Turning column sizing off also removes a resize pointer that may be showing.
    if (option == goColSizing && !on)
        viewport()->unsetCursor();
    RequestRepaint();
}

void TITunesStringGrid::SetHeaderButtons(bool raised) {
    headerButtons_ = raised;
    RequestRepaint();
}

void TITunesStringGrid::SetHeaderColor(const QColor& color) {
    headerColor_ = color;
    RequestRepaint();
}

void TITunesStringGrid::SetSelectionColor(const QColor& color) {
    selectionColor_ = color;
    RequestRepaint();
}

void TITunesStringGrid::SetSelectionTextColor(const QColor& color) {
    selectionTextColor_ = color;
    RequestRepaint();
}

void TITunesStringGrid::SetShowFocusRect(bool show) {
    showFocusRect_ = show;
    RequestRepaint();
}

void TITunesStringGrid::SetColElidedInTheMiddle(int col, bool elided) {
    if (col < 0)
        return;
    const auto index = static_cast<std::size_t>(col);
    // The flags grow on demand and are kept apart from ColCount; columns past their end are not
    // elided.
    if (index >= elidedCols_.size())
        elidedCols_.resize(index + 1, false);
    elidedCols_[index] = elided;
    RequestRepaint();
}

bool TITunesStringGrid::ElidesCol(int col) const {
    return col >= 0 && static_cast<std::size_t>(col) < elidedCols_.size() &&
           elidedCols_[static_cast<std::size_t>(col)];
}

QString TITunesStringGrid::ShownText(int col, int row) const {
    const std::string_view text = CellText(col, row);
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Header rows, those below FixedRows, are shown whole.
    if (!ElidesCol(col) || row < FixedRows)
        return whole;
    // The width given is the text area inside both margins, the same rectangle PaintDataRow draws
    // into.
    return ElidedInTheMiddle(whole, QFontMetrics(font()), ColWidths(col) - 2 * kTextMargin);
}

void TITunesStringGrid::SetScrollBars(ScrollStyle style) {
    // ssNone shows no bars and ssBoth shows both; any other style shows only the vertical bar.
    setVerticalScrollBarPolicy(style == ssNone ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(style == ssBoth ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// ---- layout -------------------------------------------------------------------------------

void TITunesStringGrid::RequestRepaint() {
    // One pending update covers the whole viewport; filling 50,000 cells then costs one paint.
    if (repaintPending_ || !viewport()->isVisible())
        return;
    // paintEvent clears this flag. An invisible viewport skips the request, since Qt paints it
    // when it is shown.
    repaintPending_ = true;
    viewport()->update();
}

void TITunesStringGrid::InvalidateLayout() {
    // layoutQueued_ keeps at most one queued EnsureLayout. A caller that needs the layout sooner
    // calls EnsureLayout itself, and the queued call then finds nothing dirty.
    layoutDirty_ = true;
    RequestRepaint();
    if (!layoutQueued_) {
        layoutQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                layoutQueued_ = false;
                EnsureLayout();
            },
            Qt::QueuedConnection);
    }
}

void TITunesStringGrid::EnsureLayout() {
    if (!layoutDirty_)
        return;
    layoutDirty_ = false;
    // The vertical bar counts rows: its value is the number of rows scrolled off the top.
    QScrollBar* vertical = verticalScrollBar();
    // With rows of 20 pixels, 99 data rows and 200 pixels of data height, LastTopRow is 90, so the
    // bar runs 0 to 89.
    vertical->setRange(0, LastTopRow() - 1);
    // A page is the rows that fit fully from the current top, at least 1.
    vertical->setPageStep(std::max(1, FullyVisibleRowCount()));
    QScrollBar* horizontal = horizontalScrollBar();
    const int viewWidth = viewport()->width();
    // Horizontal scrolling stops once the last column's right edge meets the view's right edge.
    horizontal->setRange(0, std::max(0, TotalColWidth() - viewWidth));
    horizontal->setPageStep(std::max(1, viewWidth));
}

int TITunesStringGrid::HeaderHeight() const {
    // The header is row 0, so its height is row 0's height.
    return rowHeights_.front();
}

int TITunesStringGrid::DataHeight() const {
    return std::max(0, viewport()->height() - HeaderHeight());
}

int TITunesStringGrid::TotalColWidth() const {
    return std::accumulate(colWidths_.begin(), colWidths_.end(), 0);
}

// Content x of the column's left edge before scrolling; a column past the end gives the total
// width.
int TITunesStringGrid::ColLeft(int col) const {
    int left = 0;
    for (int c = 0; c < col && c < ColCount(); ++c)
        left += colWidths_[static_cast<std::size_t>(c)];
    return left;
}

int TITunesStringGrid::ColAtX(int x) const {
    // Converts viewport x to content x. A point right of the last column gives -1.
    const int contentX = x + horizontalScrollBar()->value();
    int left = 0;
    for (int c = 0; c < ColCount(); ++c) {
        const int width = colWidths_[static_cast<std::size_t>(c)];
        if (width > 0 && contentX >= left && contentX < left + width)
            return c;
        left += width;
    }
    return -1;
}

// Gives -1 above the viewport and below the last row, and 0 anywhere in the header strip. Rows
// scrolled off the top are not counted.
int TITunesStringGrid::RowAtY(int y) const {
    if (y < 0)
        return -1;
    int top = HeaderHeight();
    if (y < top)
        return 0;
    for (int row = TopRow(); row < RowCount(); ++row) {
        top += rowHeights_[static_cast<std::size_t>(row)];
        if (y < top)
            return row;
    }
    return -1;
}

// Finds the highest top row that still shows the final row whole. It walks up from the last row
// while the next height fits; with one data row or none it gives 1.
int TITunesStringGrid::LastTopRow() const {
    const int last = RowCount() - 1;
    if (last < 1)
        return 1;
    const int space = DataHeight();
    int top = last;
    int used = rowHeights_[static_cast<std::size_t>(top)];
    while (top > 1 && used + rowHeights_[static_cast<std::size_t>(top - 1)] <= space) {
        --top;
        used += rowHeights_[static_cast<std::size_t>(top)];
    }
    return top;
}

// Counts rows from TopRow whose whole height fits; a row cut at the bottom is not counted.
int TITunesStringGrid::FullyVisibleRowCount() const {
    const int space = DataHeight();
    int used = 0;
    int count = 0;
    for (int row = TopRow(); row < RowCount(); ++row) {
        used += rowHeights_[static_cast<std::size_t>(row)];
        if (used > space)
            break;
        ++count;
    }
    return count;
}

int TITunesStringGrid::LastVisibleRow() const {
    // Kept between 1 and the last row, so it is 1 even when nothing fits.
    return std::max(1, std::min(RowCount() - 1, TopRow() + FullyVisibleRowCount() - 1));
}

// Gives a null rect for the header, rows above the top or past the count, and rows starting at or
// below the viewport's bottom. The width spans the viewport.
QRect TITunesStringGrid::RowRectInView(int row) const {
    if (row < TopRow() || row >= RowCount())
        return {};
    const int bottom = viewport()->height();
    int top = HeaderHeight();
    for (int r = TopRow(); r < row; ++r) {
        top += rowHeights_[static_cast<std::size_t>(r)];
        if (top >= bottom)
            return {};
    }
    return QRect(0, top, viewport()->width(), rowHeights_[static_cast<std::size_t>(row)]);
}

int TITunesStringGrid::SizingColumnAt(int x) const {
    // Without column sizing there is no border to grab, and no resize pointer shows.
    if (!HasOption(goColSizing))
        return -1;
    // Looks for the right edge nearest the pointer within 3 pixels. Ties keep the earlier column,
    // and zero-width columns cannot be grabbed.
    const int contentX = x + horizontalScrollBar()->value();
    int best = -1;
    int bestDistance = kBorderZone;
    int right = 0;
    for (int c = 0; c < ColCount(); ++c) {
        const int width = colWidths_[static_cast<std::size_t>(c)];
        right += width;
        const int distance = std::abs(contentX - right);
        if (width > 0 && distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

// True within 3 pixels of either edge of the column under x, so a click there does not sort.
bool TITunesStringGrid::NearHeaderCellBorder(int x) const {
    const int col = ColAtX(x);
    if (col < 0)
        return false;
    const int contentX = x + horizontalScrollBar()->value();
    const int left = ColLeft(col);
    const int right = left + colWidths_[static_cast<std::size_t>(col)];
    return contentX - left < kBorderZone || right - contentX < kBorderZone;
}

void TITunesStringGrid::SetTopRow(int row) {
    // The scroll bar keeps the value within its range, so stepping above row 1 or past LastTopRow
    // stops there.
    verticalScrollBar()->setValue(row - 1);
}

void TITunesStringGrid::EnsureRowVisible(int row) {
    // Brings the scroll range up to date so the value set below is not cut to a stale range.
    EnsureLayout();
    if (row < 1 || row >= RowCount())
        return;
    // A row above the view becomes the top row.
    if (row < TopRow()) {
        SetTopRow(row);
        return;
    }
    if (row < TopRow() + FullyVisibleRowCount())
        return;
    // A row below the view is placed at the bottom by walking up from it while heights fit, as in
    // LastTopRow.
    const int space = DataHeight();
    int top = row;
    int used = rowHeights_[static_cast<std::size_t>(row)];
    while (top > 1 && used + rowHeights_[static_cast<std::size_t>(top - 1)] <= space) {
        --top;
        used += rowHeights_[static_cast<std::size_t>(top)];
    }
    SetTopRow(top);
}

void TITunesStringGrid::EnsureColVisible(int col) {
    if (ColWidths(col) <= 0)
        return;
    EnsureLayout();
    QScrollBar* horizontal = horizontalScrollBar();
    const int left = ColLeft(col);
    const int right = left + ColWidths(col);
    const int viewWidth = viewport()->width();
    // Scrolls the least amount needed. A column wider than the view aligns its left edge: left
    // 300, width 500 and view 400 give value 300.
    if (left < horizontal->value())
        horizontal->setValue(left);
    else if (right > horizontal->value() + viewWidth)
        horizontal->setValue(std::min(left, right - viewWidth));
}

// ---- marks --------------------------------------------------------------------------------

bool TITunesStringGrid::MarkAt(int row) const {
    // marks_ grows lazily, so rows past its end count as unmarked.
    return row >= 0 && static_cast<std::size_t>(row) < marks_.size() &&
           marks_[static_cast<std::size_t>(row)] != 0;
}

bool TITunesStringGrid::PutMark(int row, bool marked) {
    // Returns true only on a change, so markedCount_ stays equal to the number of set entries.
    if (row < 0 || MarkAt(row) == marked)
        return false;
    const auto index = static_cast<std::size_t>(row);
    if (index >= marks_.size())
        marks_.resize(std::max(index + 1, marks_.size() * 2));
    marks_[index] = marked ? 1 : 0;
    markedCount_ += marked ? 1 : -1;
    return true;
}

void TITunesStringGrid::ClearAllMarks() {
    // With nothing marked, the fill and repaint are skipped.
    if (markedCount_ == 0)
        return;
    std::fill(marks_.begin(), marks_.end(), 0);
    markedCount_ = 0;
    RequestRepaint();
}

void TITunesStringGrid::MarkSelectionRange() {
    // Adds the selected rows to the marks already set; the header is never marked this way.
    const int last = std::min(SelectionBottomRow(), RowCount() - 1);
    for (int row = std::max(1, SelectionTopRow()); row <= last; ++row)
        PutMark(row, true);
    RequestRepaint();
}

void TITunesStringGrid::CheckRow(int row) const {
    if (row < 0 || row >= RowCount())
        throw std::runtime_error("Invalid row accessed");
}

void TITunesStringGrid::ClampCursor() {
    // With no data row both become 1, one past the end, which is why the key handlers test
    // currentRow_ < RowCount().
    const int last = std::max(1, RowCount() - 1);
    currentRow_ = std::clamp(currentRow_, 1, last);
    anchorRow_ = std::clamp(anchorRow_, 1, last);
}

// ---- mouse --------------------------------------------------------------------------------

void TITunesStringGrid::mousePressEvent(QMouseEvent* event) {
    // Hit tests read the scroll values, so the layout is updated first.
    EnsureLayout();
    // Records buttons pressed here, so a release or drag acts only on presses that began in this
    // grid.
    heldButtons_ |= event->button();
    const QPoint pos = event->position().toPoint();
    const int row = RowAtY(pos.y());
    const int col = ColAtX(pos.x());
    // A right press only reports the cell under it (row or col may be -1, row 0 is the header);
    // the menu opens on release.
    if (event->button() == Qt::RightButton) {
        if (OnRightClickCell)
            OnRightClickCell(row, col);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Per-press state starts fresh on each left press.
    pressKind_ = PressKind::None;
    notedRow_ = -1;
    pressedHeaderCol_ = -1;
    headerShownDown_ = false;
    if (row == 0) {
        // A press on a column border starts sizing; elsewhere in the header the pressed cell is
        // shown down.
        sizingCol_ = SizingColumnAt(pos.x());
        if (sizingCol_ >= 0) {
            pressKind_ = PressKind::ColSizing;
            return;
        }
        pressKind_ = PressKind::Header;
        pressedHeaderCol_ = col;
        // A press right of the last column shows no cell down.
        headerShownDown_ = col >= 0;
        if (headerButtons_)
            viewport()->update(0, 0, viewport()->width(), HeaderHeight());
        return;
    }
    // Presses below the last row or right of the last column change nothing.
    if (row >= 1 && col >= 0) {
        pressKind_ = PressKind::Cell;
        PressCell(row, col, event->modifiers());
    }
}

void TITunesStringGrid::PressCell(int row, int col, Qt::KeyboardModifiers modifiers) {
    // With disjunct selection, a plain click clears every mark. A Ctrl-click on a marked row notes
    // it so that the release unmarks it.
    if (MouseActions.DisjunctRowSelect) {
        if (!(modifiers & Qt::ControlModifier))
            ClearAllMarks();
        else if (MarkAt(row))
            notedRow_ = row;
    }
    // Shift with range selection keeps the anchor, so the selection stretches to the clicked cell.
    const bool extend = (modifiers & Qt::ShiftModifier) && HasOption(goRangeSelect);
    currentRow_ = row;
    currentCol_ = col;
    if (!extend) {
        anchorRow_ = row;
        anchorCol_ = col;
    }
    RequestRepaint();
}

void TITunesStringGrid::mouseMoveEvent(QMouseEvent* event) {
    EnsureLayout();
    const QPoint pos = event->position().toPoint();
    const bool dragging = (event->buttons() & Qt::LeftButton) && (heldButtons_ & Qt::LeftButton);
    // Without a left-button drag that started here, only the pointer shape follows the mouse.
    if (!dragging) {
        const bool onBorder =
            pos.y() >= 0 && pos.y() < HeaderHeight() && SizingColumnAt(pos.x()) >= 0;
        if (onBorder)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
        return;
    }
    switch (pressKind_) {
    case PressKind::ColSizing:
        // The new width is the pointer's content x minus the column's left edge: left 120 and x
        // 200 give 80, and a pointer left of the column gives 0.
        SetColWidths(sizingCol_, pos.x() + horizontalScrollBar()->value() - ColLeft(sizingCol_));
        break;
    case PressKind::Cell:
        if (HasOption(goRangeSelect))
            DragTo(pos);
        break;
    case PressKind::Header: {
        // The pressed cell looks down only while the pointer stays on it, like a push button.
        const bool down = RowAtY(pos.y()) == 0 && ColAtX(pos.x()) == pressedHeaderCol_;
        if (down != headerShownDown_) {
            headerShownDown_ = down;
            if (headerButtons_)
                viewport()->update(0, 0, viewport()->width(), HeaderHeight());
        }
        break;
    }
    case PressKind::None:
        break;
    }
}

void TITunesStringGrid::DragTo(QPoint pos) {
    int row;
    // Dragging above the data area scrolls up one row per move and selects the new top row;
    // dragging below the viewport scrolls down one row and selects the last fully visible row.
    if (pos.y() < HeaderHeight()) {
        SetTopRow(TopRow() - 1);
        row = TopRow();
    } else if (pos.y() >= viewport()->height()) {
        SetTopRow(TopRow() + 1);
        row = LastVisibleRow();
    } else {
        row = RowAtY(pos.y());
        // Inside the viewport but below the last row selects the last row.
        if (row < 1)
            row = RowCount() - 1;
    }
    // With no data row there is nothing to select.
    if (row < 1)
        return;
    currentRow_ = row;
    const int col = ColAtX(pos.x());
    if (col >= 0)
        currentCol_ = col;
    RequestRepaint();
}

void TITunesStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    EnsureLayout();
    const Qt::MouseButton button = event->button();
    if (!(heldButtons_ & button))
        return; // its press went to another widget
    // Cleared before the callbacks, so a press elsewhere cannot reuse it.
    heldButtons_ &= ~button;
    if (button == Qt::LeftButton) {
        FinishLeftRelease(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Buttons other than the left one only report their release position.
    if (OnMouseUp)
        OnMouseUp(button, event->modifiers(), pos);
    // Where the pointer is on the screen, as the event reports it: a window's own idea of its
    // place can lag behind the window manager's.
    if (button == Qt::RightButton)
        ShowPopup(event->globalPosition().toPoint());
}

// Copies and clears the press state first, so the callbacks run on a grid with no press pending.
// The order is OnClick, then marks, then OnMouseUp, then sorting.
void TITunesStringGrid::FinishLeftRelease(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const PressKind kind = pressKind_;
    const int noted = notedRow_;
    pressKind_ = PressKind::None;
    notedRow_ = -1;
    pressedHeaderCol_ = -1;
    if (headerShownDown_ && headerButtons_)
        viewport()->update(0, 0, viewport()->width(), HeaderHeight());
    headerShownDown_ = false;

    const bool inHeader = RowAtY(pos.y()) == 0;
    const bool onBorder =
        kind == PressKind::ColSizing || (inHeader && SizingColumnAt(pos.x()) >= 0);
    // OnClick fires unless the press or the release was on a column border, or the release fell
    // outside the viewport.
    if (!onBorder && viewport()->rect().contains(pos) && OnClick)
        OnClick();
    // Marks the range and then unmarks the Ctrl-clicked row. A Ctrl-click on marked row 5 sets
    // anchor and cursor to 5, marks it, then unmarks it, so the mark toggles off.
    if (MouseActions.DisjunctRowSelect) {
        MarkSelectionRange();
        if (noted >= 0)
            PutMark(noted, false);
    }
    if (OnMouseUp)
        OnMouseUp(Qt::LeftButton, event->modifiers(), pos);
    // Sorts only when both the press and the release are in the header, clear of cell edges, and
    // there are at least two data rows; the column under the release is sorted.
    if (kind == PressKind::Header && inHeader) {
        const int col = ColAtX(pos.x());
        if (col >= 0 && !NearHeaderCellBorder(pos.x()) && SortSettings.Show && RowCount() > 2)
            SortByHeaderClick(col);
    }
}

void TITunesStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    EnsureLayout();
    // A double-click normally follows its own press; one that comes alone acts as the press.
    if (!(heldButtons_ & event->button()))
        mousePressEvent(event);
    if (OnDblClick)
        OnDblClick();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int row = RowAtY(pos.y());
    // A double-click on a header border fits that column and skips OnDblClickCell.
    if (row == 0) {
        const int sizingCol = SizingColumnAt(pos.x());
        if (sizingCol >= 0) {
            AutoFitColumn(sizingCol);
            return;
        }
    }
    // row and col may be -1 or 0, as in the press.
    if (OnDblClickCell)
        OnDblClickCell(row, ColAtX(pos.x()));
}

void TITunesStringGrid::wheelEvent(QWheelEvent* event) {
    if (!wheelScrolls_) {
        // Ignored wheel events go on to the parent widget.
        event->ignore();
        return;
    }
    EnsureLayout();
    QAbstractScrollArea::wheelEvent(event);
}

void TITunesStringGrid::contextMenuEvent(QContextMenuEvent* event) {
    // The mouse's menu opens on the right-button release; only the menu key is handled here.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // Opens under the cursor row, or at the top of the data area when that row is off screen.
        const QRect rect = RowRectInView(currentRow_);
        ShowPopup(
            viewport()->mapToGlobal(rect.isNull() ? QPoint(0, HeaderHeight()) : rect.bottomLeft()));
    }
    event->accept();
}

void TITunesStringGrid::ShowPopup(QPoint globalPos) {
    // With no menu set, OnPopup is not called either; it runs before the menu shows.
    if (!popupMenu_)
        return;
    if (OnPopup)
        OnPopup();
    popupMenu_->popup(globalPos);
}

// Measures every row, the header included, and skips empty cells. A widest text of 80 pixels gives
// 80 + 4 + 2 = 86.
void TITunesStringGrid::AutoFitColumn(int col) {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int row = 0; row < RowCount(); ++row) {
        const std::string_view text = CellText(col, row);
        if (!text.empty())
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(
                                          text.data(), static_cast<qsizetype>(text.size()))));
    }
    // The margins on both sides and the button frame.
    SetColWidths(col, widest + 2 * kTextMargin + 2);
}

// ---- keyboard -----------------------------------------------------------------------------

void TITunesStringGrid::keyPressEvent(QKeyEvent* event) {
    EnsureLayout();
    int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Every key reaches OnKeyDown before the grid handles it.
    if (OnKeyDown)
        OnKeyDown(key, modifiers);
    const bool clickKey = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // With ClickOnSpaceEnter, Space and Enter act as a click on the cursor's cell instead of
    // moving or marking.
    if (clickKey && KeyActions.ClickOnSpaceEnter) {
        ClickCurrentRow(modifiers);
        event->accept();
        return;
    }
    switch (key) {
    // Key 0 comes from keys Qt cannot name; it is accepted and does nothing.
    case 0:
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        const bool extend = (modifiers & Qt::ShiftModifier) && HasOption(goRangeSelect);
        // OnClick fires only when the cursor cell actually changed.
        if (MoveByKey(key, extend) && OnClick)
            OnClick();
        // Marks follow the cursor even when it did not move.
        ApplyKeyboardMarks(modifiers);
        RequestRepaint();
        break;
    }
    case Qt::Key_Space:
        // The row test covers the case with no data row, where currentRow_ is 1.
        if (MouseActions.DisjunctRowSelect && currentRow_ < RowCount())
            SetRowMarked(currentRow_, !MarkAt(currentRow_));
        break;
    default:
        // Ignored keys go on to the parent and to shortcuts.
        event->ignore();
        return;
    }
    event->accept();
}

bool TITunesStringGrid::MoveByKey(int key, bool extend) {
    // Returns whether the cursor moved. With no data row nothing moves.
    const int last = RowCount() - 1;
    if (last < 1)
        return false;
    const int oldRow = currentRow_;
    const int oldCol = currentCol_;
    // Page keys move both the cursor and the top by the rows that fit fully: with 10 fitting,
    // cursor 15 goes to 25 and the top moves down 10.
    const int page = std::max(1, FullyVisibleRowCount());
    switch (key) {
    case Qt::Key_Up:
        currentRow_ = std::max(1, currentRow_ - 1);
        break;
    case Qt::Key_Down:
        currentRow_ = std::min(last, currentRow_ + 1);
        break;
    case Qt::Key_PageUp:
        currentRow_ = std::max(1, currentRow_ - page);
        SetTopRow(TopRow() - page);
        break;
    case Qt::Key_PageDown:
        currentRow_ = std::min(last, currentRow_ + page);
        SetTopRow(TopRow() + page);
        break;
    // The tables are lists, so Home and End go to the first and last row.
    case Qt::Key_Home:
        currentRow_ = 1;
        break;
    case Qt::Key_End:
        currentRow_ = last;
        break;
    case Qt::Key_Left:
        // Left and Right skip zero-width columns; if none is found, the column stays.
        for (int col = currentCol_ - 1; col >= 0; --col)
            if (ColWidths(col) > 0) {
                currentCol_ = col;
                break;
            }
        break;
    case Qt::Key_Right:
        for (int col = currentCol_ + 1; col < ColCount(); ++col)
            if (ColWidths(col) > 0) {
                currentCol_ = col;
                break;
            }
        break;
    default:
        break;
    }
    // Unless extending, the anchor follows the cursor, collapsing the selection.
    if (!extend) {
        anchorRow_ = currentRow_;
        anchorCol_ = currentCol_;
    }
    // Scrolls so the new cursor cell is in view.
    EnsureRowVisible(currentRow_);
    EnsureColVisible(currentCol_);
    return currentRow_ != oldRow || currentCol_ != oldCol;
}

// Shift makes the marks equal to the selection range, Ctrl adds the cursor row to the marks, and a
// plain key leaves only the cursor row marked.
void TITunesStringGrid::ApplyKeyboardMarks(Qt::KeyboardModifiers modifiers) {
    if (!MouseActions.DisjunctRowSelect)
        return;
    const bool currentExists = currentRow_ < RowCount();
    if (modifiers & Qt::ShiftModifier) {
        ClearAllMarks();
        MarkSelectionRange();
    } else if (modifiers & Qt::ControlModifier) {
        if (currentExists)
            PutMark(currentRow_, true);
    } else {
        ClearAllMarks();
        if (currentExists)
            PutMark(currentRow_, true);
    }
    RequestRepaint();
}

// As a press and release of the left button on the cursor's cell.
void TITunesStringGrid::ClickCurrentRow(Qt::KeyboardModifiers modifiers) {
    // Header and out-of-range rows are ignored. This follows the same order as a press and
    // release: PressCell, OnClick, marks, then OnMouseUp.
    if (currentRow_ < 1 || currentRow_ >= RowCount())
        return;
    // Cleared around PressCell, so only this click's Ctrl-on-marked row is unmarked.
    notedRow_ = -1;
    PressCell(currentRow_, currentCol_, modifiers);
    const int noted = notedRow_;
    notedRow_ = -1;
    if (OnClick)
        OnClick();
    if (MouseActions.DisjunctRowSelect) {
        MarkSelectionRange();
        if (noted >= 0)
            PutMark(noted, false);
    }
    RequestRepaint();
    if (OnMouseUp)
        OnMouseUp(Qt::LeftButton, modifiers, RowRectInView(currentRow_).center());
}

// ---- sorting ------------------------------------------------------------------------------

void TITunesStringGrid::SortByHeaderClick(int col) {
    // OnCanSort can veto the sort by setting allow to false.
    if (OnCanSort) {
        bool allow = true;
        OnCanSort(col, allow);
        if (!allow)
            return;
    }
    // Clicking the same column again flips the direction; a new column starts ascending.
    if (col == sortColumn_) {
        sortAscending_ = !sortAscending_;
    } else {
        sortColumn_ = col;
        sortAscending_ = true;
    }
    SortRows();
    RequestRepaint();
}

void TITunesStringGrid::SortRows() {
    // Fewer than two data rows, or a sort column past the last column, leaves the rows as they
    // are.
    if (RowCount() <= 2 || sortColumn_ >= ColCount())
        return;
    const std::vector<std::uint32_t> order = SortedRowOrder(
        texts_, CellClassifier(), FixedRows, static_cast<std::size_t>(sortColumn_), sortAscending_);
    texts_.ReorderRows(order);
    std::vector<std::int64_t> sortedTags(rowTags_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sortedTags[i] = rowTags_[order[i]];
    rowTags_ = std::move(sortedTags);
}

// ---- painting -----------------------------------------------------------------------------

QColor TITunesStringGrid::TextColor() const {
    return palette().color(QPalette::WindowText);
}

void TITunesStringGrid::paintEvent(QPaintEvent* event) {
    // Cleared first, so updates asked for during or after this paint queue a new one.
    repaintPending_ = false;
    EnsureLayout();
    QPainter painter(viewport());
    painter.setFont(font());
    const QRect dirty = event->rect();
    // The viewport is opaque to Qt, so the dirty area is filled with the base colour here.
    painter.fillRect(dirty, palette().color(QPalette::Base));
    const int xOffset = -horizontalScrollBar()->value();
    const int bottom = viewport()->height();
    int top = HeaderHeight();
    // Rows are laid out from the top row down to the viewport's bottom; only those crossing the
    // dirty band are painted.
    for (int row = TopRow(); row < RowCount() && top < bottom; ++row) {
        const int height = rowHeights_[static_cast<std::size_t>(row)];
        if (height > 0 && top + height > dirty.top() && top <= dirty.bottom())
            PaintDataRow(painter, row, top, xOffset);
        top += height;
    }
    // The header is painted only when the dirty area reaches it.
    if (dirty.top() < HeaderHeight())
        PaintHeader(painter, xOffset);
    // The focus frame goes last, over the row it marks.
    PaintFocusRect(painter, xOffset);
}

void TITunesStringGrid::PaintHeader(QPainter& painter, int xOffset) const {
    const int height = HeaderHeight();
    if (height <= 0)
        return;
    const int viewWidth = viewport()->width();
    const QColor text = TextColor();
    // The picture covers its own 15 pixel rows; a taller header shows the colour below it.
    const int pictureHeight = std::min(height, headerPicture_.height());
    int left = xOffset;
    // Skips columns scrolled off the left and stops at the view's right edge.
    for (int col = 0; col < ColCount() && left < viewWidth; ++col) {
        const int width = colWidths_[static_cast<std::size_t>(col)];
        if (width > 0 && left + width > 0) {
            const QRect cell(left, 0, width, height);
            painter.fillRect(cell, headerColor_);
            painter.drawTiledPixmap(QRect(left, 0, width, pictureHeight), headerPicture_);
            // A cell is drawn down only with raised buttons, while its press is held on it.
            const bool down = headerButtons_ && headerShownDown_ && col == pressedHeaderCol_;
            if (headerButtons_)
                PaintButtonFrame(painter, cell, down);
            QRect textRect = cell.adjusted(kTextMargin, 0, -kTextMargin, 0);
            // The sort arrow takes its width plus a margin from the text's right.
            if (SortSettings.Show && col == sortColumn_) {
                PaintSortArrow(painter, cell, sortAscending_, QColor(96, 96, 96));
                textRect.setRight(textRect.right() - kArrowWidth - kTextMargin);
            }
            // A pressed caption shifts one pixel right and down, like a pressed button's label.
            if (down)
                textRect.translate(1, 1);
            const std::string_view caption = CellText(col, 0);
            if (!caption.empty()) {
                painter.setPen(text);
                painter.drawText(
                    textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
            }
        }
        left += width;
    }
}

void TITunesStringGrid::PaintDataRow(QPainter& painter, int row, int top, int xOffset) const {
    const int height = rowHeights_[static_cast<std::size_t>(row)];
    const int viewWidth = viewport()->width();
    const bool inRange = row >= SelectionTopRow() && row <= SelectionBottomRow();
    // With disjunct selection, marked rows are lit; otherwise, with goRowSelect, rows in the
    // selection range are lit.
    const bool rowLit =
        MouseActions.DisjunctRowSelect ? MarkAt(row) : (HasOption(goRowSelect) && inRange);
    // Without marks or whole-row selection, the selection is the block of cells in the range.
    const bool cellsLit = !MouseActions.DisjunctRowSelect && !HasOption(goRowSelect) && inRange;
    // Bounds of the lit cell block when cellsLit holds.
    const int firstLitCol = std::min(anchorCol_, currentCol_);
    const int lastLitCol = std::max(anchorCol_, currentCol_);
    // Odd data rows (1, 3, 5, ...) take the band colour and even ones the base colour.
    const QColor band = (row - 1) % 2 == 0 ? primaryBandColor_ : palette().color(QPalette::Base);
    const QColor normalText = TextColor();
    const QColor litText = selectionTextColor_.isValid() ? selectionTextColor_ : normalText;
    // The row background spans all columns rather than the viewport; space right of the last
    // column keeps paintEvent's base fill.
    painter.fillRect(QRect(xOffset, top, TotalColWidth(), height), rowLit ? selectionColor_ : band);
    int left = xOffset;
    for (int col = 0; col < ColCount() && left < viewWidth; ++col) {
        const int width = colWidths_[static_cast<std::size_t>(col)];
        if (width > 0 && left + width > 0) {
            const QRect cell(left, top, width, height);
            bool lit = rowLit;
            if (cellsLit && col >= firstLitCol && col <= lastLitCol) {
                painter.fillRect(cell, selectionColor_);
                lit = true;
            }
            // Empty cells draw no text; elided columns show the shortened text.
            if (!CellText(col, row).empty()) {
                painter.setPen(lit ? litText : normalText);
                painter.drawText(cell.adjusted(kTextMargin, 0, -kTextMargin, 0),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                 ShownText(col, row));
            }
        }
        left += width;
    }
}

void TITunesStringGrid::PaintFocusRect(QPainter& painter, int xOffset) const {
    if (!showFocusRect_ || !hasFocus())
        return;
    const QRect rowRect = RowRectInView(currentRow_);
    // No frame is drawn when the cursor row is off screen.
    if (rowRect.isNull())
        return;
    QRect frame;
    if (HasOption(goRowSelect)) {
        frame = QRect(xOffset, rowRect.top(), TotalColWidth(), rowRect.height());
    } else if (const int width = ColWidths(currentCol_); width > 0) {
        frame = QRect(xOffset + ColLeft(currentCol_), rowRect.top(), width, rowRect.height());
    } else {
        // The cursor's column is hidden (a list's first column): the row is framed instead.
        frame = QRect(xOffset, rowRect.top(), TotalColWidth(), rowRect.height());
    }
    painter.setPen(QPen(TextColor(), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one keeps the outline within the cell, since the aliased outline reaches one
    // pixel past the QRect.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

void TITunesStringGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The viewport's size changes the scroll ranges. Running the layout at once updates the bars
    // now instead of after the queued call.
    InvalidateLayout();
    EnsureLayout();
}

void TITunesStringGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The focus frame depends on hasFocus, so focus changes repaint.
    RequestRepaint();
}

void TITunesStringGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    RequestRepaint();
}

bool TITunesStringGrid::viewportEvent(QEvent* event) {
    // Only tooltip events are handled here; the rest go to the scroll area.
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    EnsureLayout();
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = RowAtY(help->pos().y());
    const int col = ColAtX(help->pos().x());
    // A tip appears only over a data cell in an elided column whose shown text is shorter than its
    // whole text.
    if (row >= FixedRows && col >= 0 && ElidesCol(col)) {
        const std::string_view text = CellText(col, row);
        const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        if (ShownText(col, row) != whole) {
            const QRect rowRect = RowRectInView(row);
            const QRect cell(ColLeft(col) - horizontalScrollBar()->value(), rowRect.top(),
                             ColWidths(col), rowRect.height());
            // Passing the cell's rectangle makes Qt hide the tip once the pointer leaves that
            // cell.
            QToolTip::showText(help->globalPos(), whole, viewport(), cell);
            return true;
        }
    }
    // Any other spot hides a showing tip, and the event counts as handled.
    QToolTip::hideText();
    event->ignore();
    return true;
}
