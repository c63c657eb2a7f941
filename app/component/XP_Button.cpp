/*
 * Paints a push button whose face is one of five equal frames cut from a skin strip, fitted to the
 * button by StretchedSkinImage and cached per frame, with the caption centred above it and a focus
 * cue inside it. FaceFrame picks the frame from the enabled, pressed, hot and focus states, and
 * the enter, leave and focus handlers update that state and repaint. Enter and Return are turned
 * into Space events so the base class presses and clicks for them. Resizing or a new strip empties
 * the face cache.
 */
#include "app/component/XP_Button.h"

#include "app/component/SkinBitmaps.h"
#include "app/component/StretchSkinBitmap.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int FrameCount = 5;
constexpr int FocusCueInset = 3; // inside the face's border and ring
const QColor GreyedCaption(128, 128, 128);

bool IsEnterKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Enter works the button exactly as Space does, so it goes through the same steps.
QKeyEvent AsSpace(const QKeyEvent* event) {
    // The copy keeps the type, modifiers, auto-repeat flag and count, so a held Enter behaves like
    // a held Space.
    return QKeyEvent(event->type(), Qt::Key_Space, event->modifiers(), QStringLiteral(" "),
                     event->isAutoRepeat(), static_cast<quint16>(event->count()));
}

} // namespace

TXP_Button::TXP_Button(QWidget* parent) : TXP_Button(QString(), parent) {}

TXP_Button::TXP_Button(const QString& caption, QWidget* parent)
    : QAbstractButton(parent), strip_(SkinBitmap("XP_BUTTON")),
      doubledStrip_(DoubledSkinBitmap("XP_BUTTON")) {
    setText(caption);
    setFocusPolicy(Qt::StrongFocus);
}

void TXP_Button::SetFaceStrip(const QImage& strip, const QImage& doubled) {
    strip_ = strip;
    doubledStrip_ = doubled;
    // Every cached face was cut from the old strip, so all five are dropped.
    faces_ = {};
    update();
}

TXP_Button::Frame TXP_Button::FaceFrame() const {
    if (!isEnabled())
        return Disabled;
    if (isDown())
        return Pressed;
    if (hot_)
        return Hot;
    if (hasFocus())
        return Focused;
    return Normal;
}

QSize TXP_Button::sizeHint() const {
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    // The caption gets 8 pixels on each side and 5 above and below, never under 75 x 25; a caption
    // 40 wide and 15 high gives 75 x 25.
    return QSize(std::max(75, caption.width() + 16), std::max(25, caption.height() + 10));
}

void TXP_Button::PaintFace(QPainter& painter) {
    const qreal ratio = devicePixelRatioF();
    const QImage& strip = PictureForScale(strip_, doubledStrip_, SkinArtScale(ratio));
    // A null strip or one narrower than five pixels gives 0, and no face is drawn.
    const int frameWidth = strip.width() / FrameCount;
    if (frameWidth == 0)
        return;
    // The Frame values start at 1, so Pressed (2) uses cache slot 1 and the frame at x =
    // frameWidth.
    const int index = FaceFrame() - 1;
    QImage& face = faces_[index];
    // The doubled strip is fitted to the doubled size: its borders stay as wide as drawn.
    const qreal stripScale = strip.devicePixelRatio();
    const QSize pixels = (QSizeF(size()) * stripScale).toSize();
    // Rebuilt only when the size or the strip's pixel ratio changed since that frame was last
    // fitted.
    if (face.size() != pixels || face.devicePixelRatio() != stripScale) {
        const QImage frame = strip.copy(index * frameWidth, 0, frameWidth, strip.height());
        face = StretchedSkinImage(frame, pixels);
        face.setDevicePixelRatio(stripScale);
    }
    // Saved and restored so the render hint does not carry over to the caption and focus cue.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, stripScale != ratio);
    painter.drawImage(QPoint(0, 0), face);
    painter.restore();
}

QColor TXP_Button::CaptionColor() const {
    return isEnabled() ? palette().color(QPalette::ButtonText) : GreyedCaption;
}

void TXP_Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintFace(painter);
    painter.setPen(CaptionColor());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    PaintFocusCue(painter);
}

void TXP_Button::PaintFocusCue(QPainter& painter) {
    if (ShowsFocusCue())
        TFocusCue::Paint(painter, rect().adjusted(FocusCueInset, FocusCueInset, -FocusCueInset,
                                                  -FocusCueInset));
}

void TXP_Button::keyPressEvent(QKeyEvent* event) {
    if (!IsEnterKey(event)) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    QKeyEvent space = AsSpace(event);
    QAbstractButton::keyPressEvent(&space);
    // The original event takes on whether the base class accepted the Space copy, so the parent
    // sees the key as handled or not.
    event->setAccepted(space.isAccepted());
}

void TXP_Button::keyReleaseEvent(QKeyEvent* event) {
    if (!IsEnterKey(event)) {
        QAbstractButton::keyReleaseEvent(event);
        return;
    }
    QKeyEvent space = AsSpace(event);
    QAbstractButton::keyReleaseEvent(&space);
    event->setAccepted(space.isAccepted());
}

void TXP_Button::enterEvent(QEnterEvent* event) {
    hot_ = true;
    // Repainted because FaceFrame reads hot_.
    update();
    QAbstractButton::enterEvent(event);
}

void TXP_Button::leaveEvent(QEvent* event) {
    hot_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TXP_Button::resizeEvent(QResizeEvent* event) {
    faces_ = {};
    QAbstractButton::resizeEvent(event);
}

void TXP_Button::focusInEvent(QFocusEvent* event) {
    // The reason is recorded before the base handler runs, so the cue state is already set for the
    // repaint that follows the focus change.
    focusCue_.FocusIn(event->reason());
    QAbstractButton::focusInEvent(event);
}

void TXP_Button::focusOutEvent(QFocusEvent* event) {
    focusCue_.FocusOut(event->reason());
    QAbstractButton::focusOutEvent(event);
}
