#pragma once

#include <QString>

class QFontMetrics;

// `text` as it fits in `width` pixels: whole when it fits; else cut in the middle with "…",
// the cut placed before the file name that ends a path, so that the name stays whole when it
// fits at all.
QString ElidedInTheMiddle(const QString& text, const QFontMetrics& metrics, int width);
