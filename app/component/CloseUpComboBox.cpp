#include "app/component/CloseUpComboBox.h"

#include <QFocusEvent>
#include <QPainter>

namespace {

constexpr int ButtonWidth = 17; // the picture frame's arrow, right of the text

} // namespace

void TCloseUpComboBox::showPopup() {
    popupOpen_ = true;
    QComboBox::showPopup();
}

void TCloseUpComboBox::hidePopup() {
    QComboBox::hidePopup();
    if (!popupOpen_)
        return;
    popupOpen_ = false;
    // Qt hides the list before it applies the entry picked in it (by mouse or by key): the
    // close-up runs once the event that closed the list is done, and so reads the picked entry.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (OnCloseUp)
                OnCloseUp();
        },
        Qt::QueuedConnection);
}

// What the open list changes is the close-up's affair.
template <typename Handler> void TCloseUpComboBox::ReportChange(Handler handler) {
    const int before = currentIndex();
    handler();
    if (!popupOpen_ && currentIndex() != before && OnChange)
        OnChange();
}

void TCloseUpComboBox::keyPressEvent(QKeyEvent* event) {
    ReportChange([&] { QComboBox::keyPressEvent(event); });
}

void TCloseUpComboBox::wheelEvent(QWheelEvent* event) {
    ReportChange([&] { QComboBox::wheelEvent(event); });
}

void TCloseUpComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    if (!focusCue_.Shown() || !hasFocus())
        return;
    QPainter painter(this);
    TFocusCue::Paint(painter, rect().adjusted(1, 1, -ButtonWidth, -1));
}

void TCloseUpComboBox::focusInEvent(QFocusEvent* event) {
    focusCue_.FocusIn(event->reason());
    QComboBox::focusInEvent(event);
    update();
}

void TCloseUpComboBox::focusOutEvent(QFocusEvent* event) {
    focusCue_.FocusOut(event->reason());
    QComboBox::focusOutEvent(event);
    update();
}
