// The three windows on a scaled screen. Qt takes the scale only before the application starts,
// so this test runs once per scale (see skin.cmake), QUILLMERE_SCREEN_SCALE naming the scale
// its run was given. At every scale each window is the plain window enlarged: its text and art
// as many times higher and wider, in the same places, and clicked where they are seen.
#include "app/FrmMain.h"

#include "app/FrmOption.h"
#include "app/FrmReport.h"
#include "app/component/SkinBitmaps.h"
#include "app/component/SkinnedWindow.h"
#include "app/component/StretchSkinBitmap.h"
#include "app/component/SunImage.h"
#include "app/component/XP_Button.h"
#include "app/component/XP_ButtonSmall.h"
#include "app/component/XP_GroupBox.h"
#include "app/component/XP_ProgressBar_Itunes.h"
#include "app/product_addresses.h"
#include "tests/support/main_window_fixture.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gmock/gmock.h>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using testsupport::MainWindowFixture;

qreal GivenScale() {
    return qEnvironmentVariable("QUILLMERE_SCREEN_SCALE", "1").toDouble();
}

QRect DeviceRect(const QRect& rect, qreal scale) {
    return QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale)
        .toAlignedRect();
}

// The device pixels of `area` darker than mid grey: the text and the dark strokes of the art.
QRect InkIn(const QImage& image, const QRect& area) {
    QRect ink;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// What the window shows, in device pixels.
QImage Shown(QWidget* window) {
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class ScaledScreenTest : public MainWindowFixture {
protected:
    void SetUp() override {
        InstallSettings(false, true);
        AttachIPod('e', "IPOD", Songs(u"Song ", 12));
        main = &Start();
        options = new TFormOption(*main);
        report = new TFormReport(*main);
        SkinnedWindow::SetMoveStarter([this](QWidget& window) {
            moves.push_back(&window);
            return true;
        });
    }

    void TearDown() override {
        SkinnedWindow::SetMoveStarter(nullptr);
        MainWindowFixture::TearDown();
    }

    void ShowOptions() {
        options->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
    }

    void ShowReport() {
        files = {"Song A", "Song B"};
        paths = {"c:\\out\\Song A.mp3", "c:\\out\\Song B.mp3"};
        report->ReportFiles = &files;
        report->ReportPaths = &paths;
        report->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(report));
    }

    // The ink of `control` as its window shows it, `inset` pixels in from its edges, in the
    // window's device pixels.
    static QRect InkOf(QWidget* control, int inset) {
        QWidget* window = control->window();
        const QRect place = QRect(control->mapTo(window, QPoint(0, 0)), control->size())
                                .adjusted(inset, inset, -inset, -inset);
        return InkIn(Shown(window), DeviceRect(place, window->devicePixelRatioF()));
    }

    // A click as the window system delivers it: at a place in the window, found by hit testing.
    static void ClickAt(QWidget* window, QPointF devicePoint) {
        const qreal scale = window->devicePixelRatioF();
        const QPoint at(qFloor(devicePoint.x() / scale), qFloor(devicePoint.y() / scale));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }

    TFormMain* main = nullptr;
    TFormOption* options = nullptr; // owned by the main window
    TFormReport* report = nullptr;
    TStringList files, paths;
    std::vector<QWidget*> moves;
};

TEST_F(ScaledScreenTest, EveryWindowRunsAtTheGivenScaleWithItsPlainSize) {
    const qreal scale = GivenScale();
    ShowOptions();
    ShowReport();
    for (QWidget* window : std::initializer_list<QWidget*>{main, options, report}) {
        SCOPED_TRACE(window->metaObject()->className());
        EXPECT_DOUBLE_EQ(window->devicePixelRatioF(), scale);
        const QImage shown = Shown(window);
        EXPECT_EQ(shown.size(), (QSizeF(window->size()) * scale).toSize());
        // The region is the plain one: the window system enlarges it with the window.
        EXPECT_EQ(window->mask(),
                  SkinnedWindow::RoundRectRegion(window->width(), window->height(), 6, 6));
    }
    EXPECT_EQ(main->size(), QSize(704, 499));
    EXPECT_EQ(options->size(), QSize(497, 469));
}

// How far a measure at scale s may lie from s times its plain value, in device pixels: a
// pixel's rounding either way, and a little more for the text, which scaled screens draw in an
// outline font of the same width (the plain font is drawings of 96 dpi pixels only).
double Tolerance(double scale, int plainLength) {
    return scale + 1 + 0.05 * scale * plainLength;
}

void ExpectEnlarged(const QRect& ink, const QRect& plain, double scale) {
    EXPECT_NEAR(ink.left(), plain.left() * scale, Tolerance(scale, plain.width()));
    EXPECT_NEAR(ink.top(), plain.top() * scale, Tolerance(scale, plain.height()));
    EXPECT_NEAR(ink.width(), plain.width() * scale, Tolerance(scale, plain.width()));
    EXPECT_NEAR(ink.height(), plain.height() * scale, Tolerance(scale, plain.height()));
}

// Each text and word of the three windows, with where the plain window (scale 1) shows its
// ink, in the window's pixels. Buttons are looked at inside their borders.
struct InkCase {
    const char* what;
    QWidget* control;
    int inset;
    QRect plainInk;
};

std::vector<InkCase> InkCases(TFormMain& main, TFormOption& options, TFormReport& report) {
    return {
        {"Copy", main.ButtonCopy, 3, {625, 438, 23, 11}},
        {"Options", main.XP_Button3, 3, {515, 438, 35, 11}},
        {"WebSite", main.XP_Button5, 3, {408, 438, 41, 9}},
        {"status line", main.Notifier, 0, {286, 36, 125, 11}},
        {"product name", main.Image1, 0, {45, 475, 72, 15}},
        {"word iPod", main.Image3, 0, {108, 63, 16, 8}},
        {"title-bar help", main.XP_ButtonSmall2, 3, {670, 13, 6, 9}},
        {"Display box", options.XP_GroupBox1, 0, {30, 90, 177, 188}},
        {"Save", options.OpenDir, 3, {288, 401, 24, 9}},
        {"Restore Default", options.XP_Button2, 3, {152, 401, 73, 9}},
        {"report message", report.Label1, 0, {17, 98, 142, 11}},
        {"report Close", report.CloseButton, 3, {351, 95, 25, 9}},
        {"report Open Directory", report.OpenDir, 3, {233, 95, 70, 11}},
    };
}

TEST_F(ScaledScreenTest, TextAndWordsAreThePlainOnesEnlargedInTheirPlaces) {
    ShowOptions();
    ShowReport();
    const qreal scale = GivenScale();
    for (const InkCase& c : InkCases(*main, *options, *report)) {
        SCOPED_TRACE(c.what);
        const QRect ink = InkOf(c.control, c.inset);
        if (scale == 1.0)
            EXPECT_EQ(ink, c.plainInk) << "the plain window keeps its pixels";
        else
            ExpectEnlarged(ink, c.plainInk, scale);
    }
}

// On a screen of two device pixels per pixel the art is the doubled drawing itself, pixel for
// pixel, not the plain picture enlarged.
TEST_F(ScaledScreenTest, ArtIsDrawnForTheScreensPixels) {
    ShowOptions();
    const qreal scale = GivenScale();
    struct Piece {
        TSunImage* image;
        const char* bitmap;
    };
    for (const Piece& piece :
         {Piece{main->Image1, "PRODUCT_NAME"}, Piece{main->Image4, "WORD_SEARCH"},
          Piece{main->SunImage3, "FRAME_TOPLEFT"}, Piece{options->SunImage2, "PRODUCT_TITLE"}}) {
        SCOPED_TRACE(piece.bitmap);
        QWidget* window = piece.image->window();
        const QRect place(piece.image->mapTo(window, QPoint(0, 0)), piece.image->size());
        const QImage shown = Shown(window).copy(DeviceRect(place, scale));
        const QImage plain = SkinBitmap(piece.bitmap);
        const QImage doubled = DoubledSkinBitmap(piece.bitmap);
        ASSERT_EQ(doubled.size(), plain.size() * 2);
        EXPECT_DOUBLE_EQ(doubled.devicePixelRatio(), 2.0);
        if (scale == 1.0) {
            EXPECT_EQ(shown, plain.convertToFormat(QImage::Format_RGB32));
        } else if (scale == 2.0) {
            EXPECT_EQ(shown, doubled.convertToFormat(QImage::Format_RGB32));
        }
    }
    // The push button's face: its border as thick as the doubled strip draws it; the empty
    // progress bar: the doubled track fitted to the doubled bar.
    const QRect copy = DeviceRect(main->ButtonCopy->geometry(), scale);
    const QImage shown = Shown(main);
    if (scale == 2.0) {
        const QImage track = StretchedSkinImage(DoubledSkinBitmap("PROGRESSBARITUNES_GRAY"),
                                                main->ProgressBarItunes->size() * 2);
        EXPECT_EQ(shown.copy(DeviceRect(main->ProgressBarItunes->geometry(), scale)), track);
    }
    const QImage strip = scale == 2.0 ? DoubledSkinBitmap("XP_BUTTON") : SkinBitmap("XP_BUTTON");
    if (scale == 1.0 || scale == 2.0) {
        for (int x = 0; x < strip.width() / 10; ++x) {
            const int y = strip.height() / 2;
            EXPECT_EQ(shown.pixel(copy.left() + x, copy.top() + y), strip.pixel(x, y)) << x;
        }
    }
}

// A click where a person sees a control reaches that control: the places are found in what
// the window shows, in device pixels, and clicked through the window system's hit testing.
TEST_F(ScaledScreenTest, ClicksWhereTheControlsAreSeenHitThem) {
    ShowOptions();
    const auto centre = [](QWidget* control, int inset) {
        return QRectF(InkOf(control, inset)).center();
    };
    ClickAt(main, centre(main->XP_Button5, 3));
    ClickAt(main, centre(main->XP_ButtonSmall2, 3));
    ASSERT_EQ(ui_.shell.calls.size(), 2u);
    EXPECT_EQ(ui_.shell.calls[0].file, HomePageAddress());
    EXPECT_EQ(ui_.shell.calls[1].file, SupportPageAddress());

    const bool playing = options->PlaySong->isChecked();
    ClickAt(options, centre(options->PlaySong, 0));
    EXPECT_NE(options->PlaySong->isChecked(), playing);

    // The frame drags where it shows: on the product name, with the left button held.
    const QRectF name = QRectF(InkOf(main->Image1, 0));
    const qreal scale = GivenScale();
    QWindow* handle = main->windowHandle();
    const QPoint from((name.center() / scale).toPoint());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(handle, from + QPoint(4, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(4, 0));
    EXPECT_THAT(moves, ElementsAre(main));

    ClickAt(main, centre(main->XP_ButtonSmall1, 3));
    EXPECT_TRUE(main->isMinimized());
}

// With a plain and a doubled screen side by side (the run that sets up two screens), a window
// moved from one to the other is drawn for the screen it is on, and back again.
TEST_F(ScaledScreenTest, AWindowMovedToAScreenOfAnotherScaleIsDrawnForIt) {
    QScreen* plain = nullptr;
    QScreen* doubled = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() == 1.0)
            plain = screen;
        if (screen->devicePixelRatio() == 2.0)
            doubled = screen;
    }
    if (plain == nullptr || doubled == nullptr)
        GTEST_SKIP() << "no plain and doubled screens side by side";
    const QRect plainCopy(625, 438, 23, 11);
    const auto moveTo = [&](QScreen* screen) {
        main->move(screen->geometry().topLeft() + QPoint(10, 10));
        QTRY_COMPARE(main->screen(), screen);
        QApplication::processEvents();
    };
    for (QScreen* screen : {plain, doubled, plain}) {
        moveTo(screen);
        EXPECT_DOUBLE_EQ(main->devicePixelRatioF(), screen->devicePixelRatio());
        if (screen == plain)
            EXPECT_EQ(InkOf(main->ButtonCopy, 3), plainCopy);
        else
            ExpectEnlarged(InkOf(main->ButtonCopy, 3), plainCopy, 2.0);
    }
}

} // namespace
