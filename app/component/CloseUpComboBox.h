#pragma once

#include "app/component/FocusCue.h"

#include <QComboBox>
#include <functional>

// A drop-down list that reports each closing of its list, whether or not the entry changed,
// after the entry picked in the list (if any) has become the current one. A change the person
// makes on the closed box (arrow and letter keys, the mouse wheel) is reported on its own, once
// per change; entries set in code report nothing.
class TCloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    std::function<void()> OnCloseUp;
    std::function<void()> OnChange;

    void showPopup() override;
    void hidePopup() override;

    bool ShowsFocusCue() const { return focusCue_.Shown(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    template <typename Handler> void ReportChange(Handler handler);

    // Qt also hides the list when the box itself goes away; only a list that was open closes up.
    bool popupOpen_ = false;
    TFocusCue focusCue_;
};
