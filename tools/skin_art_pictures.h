#pragma once

#include <QImage>

// The pictures of the skinned windows, each at the size its place in a window needs, in design
// pixels; `scale` device pixels stand for each (1, or 2 for the doubled pictures of scaled
// screens, where text, curves and gradients get the finer pixels). Pictures that sit on a frame
// band are painted on that band's own rows, so that they blend into it. Text is drawn with a
// Debian font, so a QGuiApplication must exist.

// Drawing in design pixels: a picture whose device pixel ratio is the scale (QPainter on it
// works in design pixels), one design pixel set, the picture's design size, a part of it.
QImage ArtCanvas(int width, int height, QRgb ground, int scale);
void Dot(QImage& image, int x, int y, QRgb colour);
int DesignWidth(const QImage& image);
int DesignHeight(const QImage& image);
QImage DesignCopy(const QImage& image, int x, int y, int width, int height);

// Frame: corners, bands and edges.
QImage FrameTopLeft(int scale);     // 6 x 78
QImage FrameTop(int scale);         // 1 x 78
QImage FrameTopRight(int scale);    // 6 x 78
QImage FrameLeft(int scale);        // 3 x 65
QImage FrameRight(int scale);       // 3 x 65
QImage FrameBottomLeft(int scale);  // 6 x 33
QImage FrameBottom(int scale);      // 2 x 33
QImage FrameBottomRight(int scale); // 6 x 33

// The main window's recessed status display in its top band.
QImage DisplayLeft(int scale);   // 6 x 78
QImage DisplayMiddle(int scale); // 2 x 78
QImage DisplayRight(int scale);  // 6 x 78

// Words and names.
QImage ProductName(int scale);  // 185 x 32, on the bottom band
QImage ProductTitle(int scale); // 239 x 22, red, on the top band at row 30
QImage HomePage(int scale);     // 171 x 32, on the bottom band
QImage WordIPod(int scale);     // 22 x 17, on the top band at row 61
QImage WordSearch(int scale);   // 38 x 17, on the top band at row 61

// Fields and the table header.
QImage GridHeader(int scale);    // 9 x 15
QImage SelectorFrame(int scale); // 130 x 24, on the top band at row 36
QImage SearchFrame(int scale);   // 130 x 26, on the top band at row 36

// Button faces (five frames: normal, pressed, disabled, under the mouse, focused) and the
// title-bar buttons' pictures (pure red is transparent).
QImage ButtonFaces(int scale);      // 90 x 27
QImage SmallButtonFaces(int scale); // 80 x 16
QImage MinimizePicture(int scale);  // 10 x 10
QImage ClosePicture(int scale);     // 10 x 10
QImage HelpPicture(int scale);      // 10 x 10

// The application's icon (see application_icon.cpp): a square of `size` pixels with a
// transparent surround, and the same drawing as a scalable SVG document.
QImage ApplicationIcon(int size);
QByteArray ApplicationIconSvg();
