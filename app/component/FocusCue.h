#pragma once

#include <Qt>

class QPainter;
class QRect;

// Whether a control marks that it has the keyboard focus. As on the desktop, the mark appears
// when the keyboard brings the focus (Tab, Shift+Tab, a shortcut) and stays while the control
// keeps it, also across a popup or a trip to another window; a click that focuses a control
// marks nothing, so the window looks as before until the keyboard is used.
class TFocusCue {
public:
    void FocusIn(Qt::FocusReason reason);
    void FocusOut(Qt::FocusReason reason);
    bool Shown() const { return shown_; }

    // The dotted rectangle the mark is drawn as, just inside `frame`.
    static void Paint(QPainter& painter, const QRect& frame);

private:
    bool shown_ = false;
};
