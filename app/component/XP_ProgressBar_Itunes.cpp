#include "app/component/XP_ProgressBar_Itunes.h"

#include "app/component/SkinBitmaps.h"
#include "app/component/StretchSkinBitmap.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr QSize DefaultSize(150, 16);
constexpr int TileWidth = 2;   // the fill grows by one tile at a time
constexpr int MarkerWidth = 8; // the marker's right edge meets the head

struct ProgressSkin {
    QImage track;
    QImage tile;
    QImage marker;
};

ProgressSkin LoadProgressSkin(QImage (*load)(const char*)) {
    return ProgressSkin{load("PROGRESSBARITUNES_GRAY").convertToFormat(QImage::Format_RGB32),
                        load("PROGRESSBARITUNES_COLOR").convertToFormat(QImage::Format_RGB32),
                        load("PROGRESSBARITUNES_ARR").convertToFormat(QImage::Format_RGB32)};
}

// Loaded once: every paint of every bar uses the same three pictures, plain (scale 1) or
// doubled (scale 2).
const ProgressSkin& Skin(int scale) {
    static const ProgressSkin plain = LoadProgressSkin(SkinBitmap);
    static const ProgressSkin doubled = LoadProgressSkin(DoubledSkinBitmap);
    return scale == 2 && !doubled.track.isNull() ? doubled : plain;
}

// To the nearest whole number, a tie to the even one (the default rounding of the FPU).
long double RoundHalfEven(long double value) {
    return std::rint(value);
}

} // namespace

TProgressBarItunes::TProgressBarItunes(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted from the off-screen picture: no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(DefaultSize);
}

void TProgressBarItunes::SetMin(std::int64_t value) {
    if (value == min_)
        return;
    min_ = value;
    ValuesChanged();
}

void TProgressBarItunes::SetMax(std::int64_t value) {
    if (value == max_)
        return;
    max_ = value;
    ValuesChanged();
}

void TProgressBarItunes::SetPosition(std::int64_t value) {
    if (value == position_)
        return;
    position_ = value;
    ValuesChanged();
}

QSize TProgressBarItunes::sizeHint() const {
    return DefaultSize;
}

std::optional<int> TProgressBarItunes::HeadPosition() {
    if (position_ <= min_)
        return std::nullopt;
    const int barWidth = width();
    long double fill = barWidth - 3; // a job of total 0 is complete as soon as it moves
    if (max_ != min_) {
        // Long double holds every 64-bit value exactly, so the differences cannot overflow.
        // The scale is kept: Position changes with every copied block, the rest hardly ever.
        if (scaleWidth_ != barWidth || scaleMin_ != min_ || scaleMax_ != max_) {
            const long double span =
                static_cast<long double>(max_) - static_cast<long double>(min_);
            scale_ = static_cast<long double>(barWidth - 4) / span;
            scaleWidth_ = barWidth;
            scaleMin_ = min_;
            scaleMax_ = max_;
        }
        const long double done =
            static_cast<long double>(position_) - static_cast<long double>(min_);
        fill = RoundHalfEven(scale_ * done) + 1.0L;
    }
    // Below 1 the marker stays at -7; from Width + 8 on it is out of sight.
    const int clamped =
        static_cast<int>(std::clamp(fill, 1.0L, static_cast<long double>(barWidth) + 8.0L));
    return clamped % 2 == 1 ? clamped : clamped + 1;
}

void TProgressBarItunes::ValuesChanged() {
    const std::optional<int> head = HeadPosition();
    if (head == scheduledHead_)
        return;
    scheduledHead_ = head;
    update();
}

QImage TProgressBarItunes::Picture(std::optional<int> head, int scale) {
    // Drawn in device pixels of the art's scale: every place and size below is scale times
    // the bar's own.
    const ProgressSkin& skin = Skin(scale);
    const qreal artScale = skin.track.isNull() ? 1.0 : skin.track.devicePixelRatio();
    const int s = static_cast<int>(artScale);
    const QSize pixels = size() * s;
    if (track_.size() != pixels)
        track_ = StretchedSkinImage(skin.track, pixels);
    QImage picture = track_;
    if (picture.isNull()) {
        picture = QImage(pixels, QImage::Format_RGB32);
        picture.fill(palette().window().color());
    }
    picture.setDevicePixelRatio(artScale);
    if (!head)
        return picture;

    const int innerRight = width() - 3;
    for (int d = 1; d < *head && d < innerRight; d += TileWidth)
        CopyStretched(
            skin.tile, skin.tile.rect(), picture,
            QRect(d * s, s, (std::min(d + TileWidth, innerRight) - d) * s, (height() - 4) * s));
    CopyStretched(skin.marker, skin.marker.rect(), picture,
                  QRect(QPoint((*head - MarkerWidth) * s, s), skin.marker.size()));
    return picture;
}

void TProgressBarItunes::paintEvent(QPaintEvent*) {
    scheduledHead_ = HeadPosition();
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QImage picture = Picture(scheduledHead_, SkinArtScale(ratio));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, picture.devicePixelRatio() != ratio);
    painter.drawImage(0, 0, picture);
}

void TProgressBarItunes::mouseMoveEvent(QMouseEvent* event) {
    if (isSignalConnected(QMetaMethod::fromSignal(&TProgressBarItunes::mouseMoved))) {
        event->accept();
        emit mouseMoved(event);
    } else {
        event->ignore();
    }
}
