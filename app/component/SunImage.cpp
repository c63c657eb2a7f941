/*
 * Draws one bitmap, chosen by PictureForScale between the plain and doubled copies for the
 * screen's art scale, either at its own size from the top-left corner or copied through
 * CopyStretched to the widget's size in device pixels. SetPicture drops the cached stretched copy,
 * and paintEvent rebuilds that cache whenever the widget size or the source's pixel ratio no
 * longer match it. Mouse moves are emitted only while mouseMoved has a receiver.
 */
#include "app/component/SunImage.h"

#include "app/component/SkinBitmaps.h"
#include "app/component/StretchSkinBitmap.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

TSunImage::TSunImage(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void TSunImage::SetPicture(const QImage& picture, const QImage& doubled) {
    picture_ = picture;
    doubled_ = doubled;
    // Cleared because the size check in paintEvent alone would keep the old pixels when the new
    // picture arrives at an unchanged size.
    stretched_ = QImage();
    update();
}

void TSunImage::SetStretch(bool stretch) {
    if (stretch_ == stretch)
        return;
    stretch_ = stretch;
    update();
}

void TSunImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const int scale = SkinArtScale(ratio);
    const QImage& source = PictureForScale(picture_, doubled_, scale);
    // Smoothing is needed only when the painter must rescale, that is when the source's pixel
    // ratio differs from the screen's.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, source.devicePixelRatio() != ratio);
    if (!stretch_) {
        painter.drawImage(QPoint(0, 0), source);
        return;
    }
    const qreal sourceScale = source.devicePixelRatio();
    // For example, a 100 x 20 widget with a source of ratio 2 gives a 200 x 40 cache, drawn back
    // at 100 x 20 once its ratio is set.
    const QSize pixels = (QSizeF(size()) * sourceScale).toSize();
    if (stretched_.size() != pixels || stretched_.devicePixelRatio() != sourceScale) {
        stretched_ = QImage(pixels, source.format());
        CopyStretched(source, source.rect(), stretched_, stretched_.rect());
        stretched_.setDevicePixelRatio(sourceScale);
    }
    painter.drawImage(QPoint(0, 0), stretched_);
}

void TSunImage::mouseMoveEvent(QMouseEvent* event) {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TSunImage::mouseMoved);
    if (!isSignalConnected(signal)) {
        // Ignored, the move goes on to the parent.
        event->ignore();
        return;
    }
    emit mouseMoved(event);
}
