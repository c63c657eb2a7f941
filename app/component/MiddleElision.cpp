/*
 * Fits a text into a pixel width, trying first to keep a path's final file name whole and cutting
 * only the folders before it.
 */
#include "app/component/MiddleElision.h"

#include <QFontMetrics>
#include <algorithm>

QString ElidedInTheMiddle(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const qsizetype separator = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    if (separator > 0) {
        const QString name = text.mid(separator); // "/Song.mp3": the cut reads "…/Song.mp3"
        const int room = width - metrics.horizontalAdvance(name);
        const QString head = metrics.elidedText(text.left(separator), Qt::ElideMiddle, room);
        // The name alone leaves no room, or no part of the head fits, so the whole text is cut in
        // the middle instead.
        if (room > 0 && !head.isEmpty())
            return head + name;
    }
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}
