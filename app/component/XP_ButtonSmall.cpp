/*
 * Makes an 18 x 18 button on the XP_BUTTONSMALL strip that shows a picture whose pure opaque red
 * is turned transparent once, when the picture is set. paintEvent draws the inherited face, then
 * stacks picture, spacing and caption as one block centred vertically, then the inherited focus
 * cue.
 */
#include "app/component/XP_ButtonSmall.h"

#include "app/component/SkinBitmaps.h"

#include <QPainter>

namespace {

QImage RedMadeTransparent(const QImage& picture) {
    // Converted to ARGB32 so each pixel is one QRgb whose alpha can be written; only fully opaque
    // pixels of exactly 255, 0, 0 change, so a near red or half-transparent red stays.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparentKey = qRgb(255, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) == 255 && (line[x] & RGB_MASK) == (transparentKey & RGB_MASK))
                line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

} // namespace

TXP_ButtonSmall::TXP_ButtonSmall(QWidget* parent) : TXP_Button(parent) {
    SetFaceStrip(SkinBitmap("XP_BUTTONSMALL"), DoubledSkinBitmap("XP_BUTTONSMALL"));
    resize(Size, Size);
}

void TXP_ButtonSmall::SetPicture(const QImage& picture, const QImage& doubled) {
    picture_ = picture.isNull() ? QImage() : RedMadeTransparent(picture);
    doubledPicture_ = doubled.isNull() ? QImage() : RedMadeTransparent(doubled);
    update();
}

void TXP_ButtonSmall::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintFace(painter);

    // Picture above caption, the pair centred on the face.
    const int captionHeight = text().isEmpty() ? 0 : fontMetrics().height();
    // The spacing counts even without a caption: a 10-pixel picture on an 18-pixel button gives a
    // block of 12 and a picture top of 3.
    const int blockHeight = picture_.height() + PictureSpacing + captionHeight;
    const int pictureTop = (height() - blockHeight) / 2;
    if (!picture_.isNull()) {
        const qreal ratio = devicePixelRatioF();
        const QImage& picture = PictureForScale(picture_, doubledPicture_, SkinArtScale(ratio));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, picture.devicePixelRatio() != ratio);
        // The position uses the plain picture's size in logical pixels, whichever copy is drawn.
        painter.drawImage(QPoint((width() - picture_.width()) / 2, pictureTop), picture);
    }
    if (captionHeight > 0) {
        painter.setPen(CaptionColor());
        const int captionTop = pictureTop + picture_.height() + PictureSpacing;
        painter.drawText(QRect(0, captionTop, width(), captionHeight),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, text());
    }
    PaintFocusCue(painter);
}
