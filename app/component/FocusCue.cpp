/*
 * Decides from focus reasons whether a control shows its keyboard focus mark, and draws that mark.
 * Controls call FocusIn and FocusOut from their focus events and call Paint while Shown() holds.
 */
#include "app/component/FocusCue.h"

#include <QPainter>
#include <QPen>
#include <QRect>

void TFocusCue::FocusIn(Qt::FocusReason reason) {
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        shown_ = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // the focus comes back to where it was
    default:
        shown_ = false;
        break;
    }
}

void TFocusCue::FocusOut(Qt::FocusReason reason) {
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        shown_ = false;
}

void TFocusCue::Paint(QPainter& painter, const QRect& frame) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(40, 48, 40), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // With antialiasing off, Qt's outline of a QRect reaches one pixel further right and down, so
    // the shrink keeps the dots inside frame.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.restore();
}
