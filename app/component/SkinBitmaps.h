#pragma once

#include <QImage>

// A bitmap of the product's skin by its resource name ("XP_BUTTON"), 32 bits per pixel; a null
// image when the skin has no such bitmap.
QImage SkinBitmap(const char* name);

// The same bitmap drawn doubled for scaled screens (resource "XP_BUTTON@2x"): twice the size,
// its device pixel ratio 2. A null image when the skin has no such bitmap.
QImage DoubledSkinBitmap(const char* name);

// The device pixels per pixel of the skin art that suits a screen of this ratio: 1 for plain
// screens, 2 for every scaled one (scaled down from there where the ratio is smaller).
int SkinArtScale(qreal devicePixelRatio);

// The picture to draw for art scale `scale`: the doubled one when that scale is 2 and there is
// one, else the plain one.
const QImage& PictureForScale(const QImage& plain, const QImage& doubled, int scale);
