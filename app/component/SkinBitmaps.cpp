#include "app/component/SkinBitmaps.h"

#include <QString>

// Outside any namespace, as the resource initialiser requires.
static void InitSkinResources() {
    Q_INIT_RESOURCE(skin);
}

namespace {

// Qt's image reader gives a picture named name@2x the device pixel ratio 2.
QImage LoadSkinBitmap(const QString& name) {
    static const bool registered = [] {
        InitSkinResources();
        return true;
    }();
    (void)registered;
    const QImage image(QString::fromLatin1(":/skin/") + name);
    if (image.isNull())
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

} // namespace

QImage SkinBitmap(const char* name) {
    return LoadSkinBitmap(QString::fromLatin1(name));
}

QImage DoubledSkinBitmap(const char* name) {
    return LoadSkinBitmap(QString::fromLatin1(name) + QStringLiteral("@2x"));
}

int SkinArtScale(qreal devicePixelRatio) {
    return devicePixelRatio > 1.0 ? 2 : 1;
}

const QImage& PictureForScale(const QImage& plain, const QImage& doubled, int scale) {
    return scale == 2 && !doubled.isNull() ? doubled : plain;
}
