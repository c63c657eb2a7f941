/*
 * Paints the skin's bitmaps in design pixels, where each design pixel is a square of `scale`
 * device pixels. ArtCanvas creates an RGB32 image with that device pixel ratio, and Dot fills one
 * design pixel's block; QPainter calls take design coordinates through the ratio. Band pieces come
 * from two functions that give a colour per band row, so a piece started at a given row matches
 * the frame behind it. Edge columns, corner dots, fields, button faces and engraved text are then
 * laid over those grounds. Some pictures are cut from a wider strip with DesignCopy, and each
 * public picture passes through Finished, which converts it to RGB888.
 */
#include "tools/skin_art_pictures.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <array>
#include <functional>

namespace {

// Light grey frame with soft bevels, lit from the top left; the display matches the progress
// bar's pale green.
const QRgb WindowBody = qRgb(224, 224, 224);
const QRgb Outline = qRgb(120, 124, 120);
const QRgb Highlight = qRgb(250, 250, 250);
const QRgb EdgeInner = qRgb(238, 238, 238);
const QRgb EdgeShade = qRgb(212, 212, 212);
const QRgb EdgeShadow = qRgb(196, 196, 196);
const QRgb Engraved = qRgb(208, 208, 208);
const QRgb EngravedLight = qRgb(242, 242, 242);
const QRgb BottomShadow = qRgb(200, 200, 200);
const QRgb DisplayPale = qRgb(218, 228, 210);
const QRgb DisplayShade = qRgb(204, 216, 196);
const QRgb FieldShadow = qRgb(150, 158, 148);
const QRgb FieldRim = qRgb(196, 200, 196);
const QRgb FieldWhite = qRgb(255, 255, 255);
const QRgb TextGrey = qRgb(88, 96, 88);
const QRgb TitleRed = qRgb(196, 32, 28);
const QRgb AddressBlue = qRgb(70, 88, 128);
const QRgb PictureInk = qRgb(72, 80, 72);
// Pure red is the colour that stands for transparency in the small pictures.
const QRgb TransparentRed = qRgb(255, 0, 0);

// Band heights in design pixels; the engraved, shadow and outline rows of both row functions are
// placed relative to these.
constexpr int TopBandHeight = 78;
constexpr int BottomBandHeight = 33;

QRgb Grey(int level) {
    return qRgb(level, level, level);
}

// Top band, row by row: outline, highlight, a soft fall from light to the body's grey, and an
// engraved line that parts the band from the window's body.
QRgb TopBandRow(int row) {
    if (row <= 0)
        return Outline;
    if (row == 1)
        return Highlight;
    if (row == TopBandHeight - 2)
        return Engraved;
    if (row >= TopBandHeight - 1)
        return EngravedLight;
    // Rows 2 through 75 fall by integer steps: row 2 gives 246, and row 75 gives 246 - 73 * 18 /
    // 73 = 228.
    return Grey(246 - (row - 2) * 18 / (TopBandHeight - 5));
}

// Bottom band: the same engraved line, a gentle fall, a shadow and the outline.
QRgb BottomBandRow(int row) {
    if (row <= 0)
        return Engraved;
    if (row == 1)
        return EngravedLight;
    if (row == BottomBandHeight - 2)
        return BottomShadow;
    if (row >= BottomBandHeight - 1)
        return Outline;
    // Rows 2 through 30 fall from 234: row 30 gives 234 - 28 * 14 / 28 = 220.
    return Grey(234 - (row - 2) * 14 / (BottomBandHeight - 5));
}

// A piece of a band: every row in the band's colour of that row, starting at firstRow.
QImage BandCanvas(int width, int height, int firstRow, const std::function<QRgb(int)>& bandRow,
                  int scale) {
    // The row functions clamp, returning their edge colours for rows at or below 0 or at or past
    // the last row, so a piece that runs past the band repeats those colours.
    QImage image = ArtCanvas(width, height, WindowBody, scale);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Dot(image, x, y, bandRow(firstRow + y));
    return image;
}

QImage TopBandCanvas(int width, int height, int firstRow, int scale) {
    return BandCanvas(width, height, firstRow, TopBandRow, scale);
}

QImage BottomBandCanvas(int width, int height, int scale) {
    return BandCanvas(width, height, 0, BottomBandRow, scale);
}

QImage Finished(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

QPainterPath Rounded(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The families are tried in the listed order. Pixel size is in design pixels, so at scale 2 the
// glyphs get twice the device pixels.
QFont SkinFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({"Liberation Sans", "DejaVu Sans"});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Text with a one-pixel light edge below it, as if pressed into the frame.
void EngravedText(QImage& image, const QRect& box, int flags, const QString& text,
                  const QFont& font, QRgb ink) {
    // The highlight copy is drawn first, one row lower, and the ink is drawn over it; only the
    // light edge below each glyph stays visible.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor(Highlight));
    painter.drawText(box.translated(0, 1), flags, text);
    painter.setPen(QColor(ink));
    painter.drawText(box, flags, text);
}

// A rounded field pressed into its ground: shadow above and at the sides, a softer rim below.
void RecessedField(QImage& image, const QRectF& rect, qreal radius, QRgb lip, QRgb inside) {
    // Four fills, each overlaying the last. The rim fills everything, the shadow covers all but
    // the bottom row, the lip is inset by one, and the inside starts one row lower still. This
    // leaves the rim on the bottom row, the shadow on the top row and sides, and the lip as one
    // row under the shadow.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Rounded(rect, radius), QColor(FieldRim));
    painter.fillPath(Rounded(rect.adjusted(0, 0, 0, -1), radius), QColor(FieldShadow));
    // The inset fills use one less radius so their curve follows the outer one, as 5 becomes 4; a
    // radius of 1 or less is kept.
    const qreal inner = radius > 1 ? radius - 1 : radius;
    painter.fillPath(Rounded(rect.adjusted(1, 1, -1, -1), inner), QColor(lip));
    painter.fillPath(Rounded(rect.adjusted(1, 2, -1, -1), inner), QColor(inside));
}

// Left and right frame edges; the corners repeat them so that an edge laid over a corner
// shows no seam.
constexpr std::array<QRgb, 3> LeftEdgeColumns = {Outline, Highlight, EdgeInner};
constexpr std::array<QRgb, 3> RightEdgeColumns = {EdgeShade, EdgeShadow, Outline};

void PaintLeftEdge(QImage& image, int fromRow, int toRow) {
    for (int y = fromRow; y <= toRow; ++y)
        for (int x = 0; x < 3; ++x)
            Dot(image, x, y, LeftEdgeColumns[x]);
}

void PaintRightEdge(QImage& image, int fromRow, int toRow) {
    // DesignWidth places the edge in the last three design columns at any scale.
    const int first = DesignWidth(image) - 3;
    for (int y = fromRow; y <= toRow; ++y)
        for (int x = 0; x < 3; ++x)
            Dot(image, first + x, y, RightEdgeColumns[x]);
}

// The display's field, wide enough to cut its two ends and its middle from.
QImage DisplayStrip(int scale) {
    // A 40-column strip whose field spans rows 24 to 71 with radius 5. The 6-column ends cover the
    // rounded corners, and columns 19 and 20 lie on the straight part.
    QImage image = TopBandCanvas(40, TopBandHeight, 0, scale);
    RecessedField(image, QRectF(0, 24, 40, 48), 5, DisplayShade, DisplayPale);
    return image;
}

struct FaceLook {
    QColor border;
    QColor top;
    QColor bottom;
    bool focusRing;
};

// Normal, pressed, disabled, under the mouse, focused.
const std::array<FaceLook, 5>& FaceLooks() {
    // The index matches the frame's place in FaceStrip; only the last look sets focusRing.
    static const std::array<FaceLook, 5> looks = {{
        {QColor(132, 136, 132), QColor(252, 252, 252), QColor(226, 226, 226), false},
        {QColor(104, 114, 104), QColor(212, 218, 208), QColor(234, 238, 232), false},
        {QColor(184, 184, 184), QColor(236, 236, 236), QColor(236, 236, 236), false},
        {QColor(116, 132, 112), QColor(248, 252, 244), QColor(214, 226, 206), false},
        {QColor(104, 114, 104), QColor(252, 252, 252), QColor(226, 226, 226), true},
    }};
    return looks;
}

void PaintFace(QImage& image, const QRectF& rect, qreal radius, const FaceLook& look) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border fills the whole shape, and each later fill is inset by one pixel. The focus ring
    // takes one more pixel, and the gradient keeps radius - 1 even after that second inset.
    painter.fillPath(Rounded(rect, radius), look.border);
    QRectF inside = rect.adjusted(1, 1, -1, -1);
    if (look.focusRing) {
        painter.fillPath(Rounded(inside, radius - 1), QColor(150, 172, 144));
        inside = inside.adjusted(1, 1, -1, -1);
    }
    QLinearGradient fall(inside.topLeft(), inside.bottomLeft());
    fall.setColorAt(0, look.top);
    fall.setColorAt(1, look.bottom);
    painter.fillPath(Rounded(inside, radius - 1), fall);
}

// Five faces side by side, each on the ground given row by row.
QImage FaceStrip(int frameWidth, int frameHeight, qreal radius,
                 const std::function<QRgb(int)>& groundRow, int scale) {
    // The ground is painted first, so pixels outside each face's rounded corners show the band or
    // body behind it.
    QImage image = BandCanvas(frameWidth * 5, frameHeight, 0, groundRow, scale);
    for (int frame = 0; frame < 5; ++frame)
        PaintFace(image, QRectF(frame * frameWidth, 0, frameWidth, frameHeight), radius,
                  FaceLooks()[frame]);
    return image;
}

// A 10 x 10 picture from rows of '#' (ink) and '.' (transparent).
QImage PixelPicture(const std::array<const char*, 10>& rows, int scale) {
    // Each of the 10 row strings is read for 10 characters; '#' becomes ink and anything else
    // keeps the transparent red.
    QImage image = ArtCanvas(10, 10, TransparentRed, scale);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (rows[y][x] == '#')
                Dot(image, x, y, PictureInk);
    return Finished(image);
}

} // namespace

QImage ArtCanvas(int width, int height, QRgb ground, int scale) {
    // A design size of 6 x 78 at scale 2 gives 12 x 156 device pixels.
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(ground);
    return image;
}

int DesignWidth(const QImage& image) {
    // deviceIndependentSize divides by the ratio, and qRound turns the result back into whole
    // design pixels.
    return qRound(image.deviceIndependentSize().width());
}

int DesignHeight(const QImage& image) {
    return qRound(image.deviceIndependentSize().height());
}

void Dot(QImage& image, int x, int y, QRgb colour) {
    const int scale = qRound(image.devicePixelRatio());
    // Dot(1, 1) at scale 2 sets device rows and columns 2 and 3.
    for (int row = y * scale; row < (y + 1) * scale; ++row)
        for (int column = x * scale; column < (x + 1) * scale; ++column)
            image.setPixel(column, row, colour);
}

QImage DesignCopy(const QImage& image, int x, int y, int width, int height) {
    const int scale = qRound(image.devicePixelRatio());
    // Coordinates are scaled to device pixels, and the ratio is set again on the part so it keeps
    // working in design pixels.
    QImage part = image.copy(x * scale, y * scale, width * scale, height * scale);
    part.setDevicePixelRatio(scale);
    return part;
}

QImage FrameTop(int scale) {
    return Finished(TopBandCanvas(1, TopBandHeight, 0, scale));
}

QImage FrameTopLeft(int scale) {
    // The edge columns start at row 2, and row 0 takes the outline from column 2. The dot at (1,
    // 1) steps the outline diagonally round the corner.
    QImage image = TopBandCanvas(6, TopBandHeight, 0, scale);
    PaintLeftEdge(image, 2, TopBandHeight - 1);
    for (int x = 2; x < 6; ++x)
        Dot(image, x, 0, Outline);
    Dot(image, 1, 1, Outline);
    // Outside the rounded outline; the window's region cuts these off.
    Dot(image, 0, 0, WindowBody);
    Dot(image, 1, 0, WindowBody);
    Dot(image, 0, 1, WindowBody);
    return Finished(image);
}

QImage FrameTopRight(int scale) {
    QImage image = TopBandCanvas(6, TopBandHeight, 0, scale);
    // The mirror of FrameTopLeft: the outline runs over columns 0 to 3, and (4, 1) forms the
    // corner step.
    PaintRightEdge(image, 2, TopBandHeight - 1);
    for (int x = 0; x < 4; ++x)
        Dot(image, x, 0, Outline);
    Dot(image, 3, 1, Highlight);
    Dot(image, 4, 1, Outline);
    Dot(image, 5, 0, WindowBody);
    Dot(image, 4, 0, WindowBody);
    Dot(image, 5, 1, WindowBody);
    return Finished(image);
}

QImage FrameLeft(int scale) {
    QImage image = ArtCanvas(3, 65, WindowBody, scale);
    // DesignHeight gives 65 whatever the scale, so the edge covers every row.
    PaintLeftEdge(image, 0, DesignHeight(image) - 1);
    return Finished(image);
}

QImage FrameRight(int scale) {
    QImage image = ArtCanvas(3, 65, WindowBody, scale);
    PaintRightEdge(image, 0, DesignHeight(image) - 1);
    return Finished(image);
}

QImage FrameBottom(int scale) {
    return Finished(BottomBandCanvas(2, BottomBandHeight, scale));
}

QImage FrameBottomLeft(int scale) {
    QImage image = BottomBandCanvas(6, BottomBandHeight, scale);
    const int last = BottomBandHeight - 1;
    // The edge stops two rows above the last, and the dot at (1, last - 1) steps the outline into
    // the bottom corner.
    PaintLeftEdge(image, 0, last - 2);
    Dot(image, 1, last - 1, Outline);
    Dot(image, 2, last - 1, BottomShadow);
    Dot(image, 0, last - 1, WindowBody);
    Dot(image, 0, last, WindowBody);
    Dot(image, 1, last, WindowBody);
    return Finished(image);
}

QImage FrameBottomRight(int scale) {
    QImage image = BottomBandCanvas(6, BottomBandHeight, scale);
    const int last = BottomBandHeight - 1;
    // The mirror of FrameBottomLeft, with the step at (4, last - 1).
    PaintRightEdge(image, 0, last - 2);
    Dot(image, 3, last - 1, BottomShadow);
    Dot(image, 4, last - 1, Outline);
    Dot(image, 5, last - 1, WindowBody);
    Dot(image, 5, last, WindowBody);
    Dot(image, 4, last, WindowBody);
    return Finished(image);
}

QImage DisplayLeft(int scale) {
    // Each display piece is cut from its own fresh strip: columns 0 to 5, then 19 and 20, then 34
    // to 39.
    return Finished(DesignCopy(DisplayStrip(scale), 0, 0, 6, TopBandHeight));
}

QImage DisplayMiddle(int scale) {
    return Finished(DesignCopy(DisplayStrip(scale), 19, 0, 2, TopBandHeight));
}

QImage DisplayRight(int scale) {
    return Finished(DesignCopy(DisplayStrip(scale), 34, 0, 6, TopBandHeight));
}

QImage ProductName(int scale) {
    QImage image = BottomBandCanvas(185, 32, scale);
    EngravedText(image, QRect(4, 2, 181, 28), Qt::AlignLeft | Qt::AlignVCenter, "Quillmere",
                 SkinFont(16, true), TextGrey);
    return Finished(image);
}

QImage ProductTitle(int scale) {
    // The ground starts at band row 30, matching where the header places this picture.
    QImage image = TopBandCanvas(239, 22, 30, scale);
    EngravedText(image, QRect(0, 0, 239, 21), Qt::AlignLeft | Qt::AlignVCenter, "Quillmere",
                 SkinFont(18, true), TitleRed);
    return Finished(image);
}

QImage HomePage(int scale) {
    QImage image = BottomBandCanvas(171, 32, scale);
    EngravedText(image, QRect(0, 2, 167, 28), Qt::AlignRight | Qt::AlignVCenter,
                 "Quillmere user guide", SkinFont(11, false), AddressBlue);
    return Finished(image);
}

QImage WordIPod(int scale) {
    // The ground starts at band row 61, so the word blends into the band at that height.
    QImage image = TopBandCanvas(22, 17, 61, scale);
    EngravedText(image, QRect(0, 0, 22, 14), Qt::AlignCenter, "iPod", SkinFont(10, false),
                 TextGrey);
    return Finished(image);
}

QImage WordSearch(int scale) {
    QImage image = TopBandCanvas(38, 17, 61, scale);
    EngravedText(image, QRect(0, 0, 38, 14), Qt::AlignCenter, "Search", SkinFont(10, false),
                 TextGrey);
    return Finished(image);
}

QImage GridHeader(int scale) {
    // One grey level per row, top to bottom; the image height comes from the table's size.
    static constexpr std::array<int, 15> levels = {255, 249, 245, 242, 241, 242, 240, 232,
                                                   236, 242, 243, 247, 249, 254, 255};
    QImage image = ArtCanvas(9, static_cast<int>(levels.size()), WindowBody, scale);
    for (int y = 0; y < DesignHeight(image); ++y)
        for (int x = 0; x < DesignWidth(image); ++x)
            Dot(image, x, y, Grey(levels[static_cast<std::size_t>(y)]));
    return Finished(image);
}

QImage SelectorFrame(int scale) {
    QImage image = TopBandCanvas(130, 24, 36, scale);
    // The divider column at 111 and the triangle over columns 116 to 124 mark the list's button.
    RecessedField(image, QRectF(0, 0, 130, 24), 4, qRgb(236, 236, 236), FieldWhite);
    // The list's button: the list lies 2 pixels in and leaves its last 16 columns to it.
    for (int y = 5; y <= 19; ++y)
        Dot(image, 111, y, FieldRim);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(PictureInk));
    const QPointF arrow[] = {{116, 10.5}, {124, 10.5}, {120, 14.5}};
    painter.drawPolygon(arrow, 3);
    // The painter is ended before Finished converts the image.
    painter.end();
    return Finished(image);
}

QImage SearchFrame(int scale) {
    // The last row stays band: the word under the field overlaps it.
    QImage image = TopBandCanvas(130, 26, 36, scale);
    // The field is 25 rows, leaving row 25 as plain band, with radius 9 for the round ends.
    RecessedField(image, QRectF(0, 0, 130, 25), 9, qRgb(236, 236, 236), FieldWhite);
    // A magnifier in front of the search field.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 128, 120), 1.5));
    // A circle of radius 3.5 centred at (12, 12), with a handle running diagonally from just
    // outside its rim to (18, 18).
    painter.drawEllipse(QPointF(12, 12), 3.5, 3.5);
    painter.drawLine(QPointF(14.8, 14.8), QPointF(18, 18));
    return Finished(image);
}

QImage ButtonFaces(int scale) {
    // Five 18 x 27 faces on the plain body colour make the 90 x 27 strip.
    return Finished(FaceStrip(
        18, 27, 4, [](int) { return WindowBody; }, scale));
}

QImage SmallButtonFaces(int scale) {
    // The title-bar buttons sit on the top band at row 10 and are fitted to 18 rows.
    return Finished(FaceStrip(
        16, 16, 3, [](int row) { return TopBandRow(10 + row); }, scale));
}

QImage MinimizePicture(int scale) {
    return PixelPicture({"..........", "..........", "..........", "..........", "..........",
                         "..........", "..........", ".########.", ".########.", ".........."},
                        scale);
}

QImage ClosePicture(int scale) {
    return PixelPicture({"..........", ".##....##.", "..##..##..", "...####...", "....##....",
                         "...####...", "..##..##..", ".##....##.", "..........", ".........."},
                        scale);
}

QImage HelpPicture(int scale) {
    return PixelPicture({"...####...", "..##..##..", "......##..", ".....##...", "....##....",
                         "....##....", "..........", "....##....", "....##....", ".........."},
                        scale);
}
