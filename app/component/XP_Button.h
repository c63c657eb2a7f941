#pragma once

#include "app/component/FocusCue.h"

#include <QAbstractButton>
#include <QImage>
#include <array>

class QEnterEvent;

// The skinned push button. Its face comes from a strip of five equal frames, side by side:
// normal, pressed, disabled, under the mouse, focused. The frame is fitted to the button with
// its borders kept and its middle stretched, and the caption is centred on it. A click fires when
// Enter or Space is released, or when the mouse button is released over the button.
class TXP_Button : public QAbstractButton {
    Q_OBJECT

public:
    enum Frame { Normal = 1, Pressed = 2, Disabled = 3, Hot = 4, Focused = 5 };

    explicit TXP_Button(QWidget* parent = nullptr);
    explicit TXP_Button(const QString& caption, QWidget* parent = nullptr);

    const QImage& FaceStrip() const { return strip_; }
    // `doubled`: the same strip drawn at twice the size for scaled screens (may be null).
    void SetFaceStrip(const QImage& strip, const QImage& doubled = QImage());

    // The frame for the button's state: disabled wins, then pressed, then under the mouse;
    // focus shows only when none of those applies.
    Frame FaceFrame() const;

    // Kept for the window's hint texts; hints are never shown.
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& hint) { hint_ = hint; }

    QSize sizeHint() const override;

    // A dotted rectangle inside the face once the keyboard has brought the focus here.
    bool ShowsFocusCue() const { return focusCue_.Shown() && hasFocus(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void PaintFace(QPainter& painter);
    void PaintFocusCue(QPainter& painter);
    QColor CaptionColor() const;

private:
    QImage strip_;
    QImage doubledStrip_;
    // Each frame fitted to the current size in device pixels, made on first need.
    std::array<QImage, 5> faces_;
    QString hint_;
    bool hot_ = false;
    TFocusCue focusCue_;
};
