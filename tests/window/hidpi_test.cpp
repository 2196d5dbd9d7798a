// SPDX-License-Identifier: MIT
// The board on screens of more device pixels than logical ones: pictures of the cell's own
// device pixels, painted unscaled, clicks still on their cell, and the move to another screen.
#include "tests/support/named_child.h"
#include "tests/support/scripted_random.h"
#include "window/board_view.h"
#include "window/cell_widget.h"
#include "window/main_window.h"

#include <QAction>
#include <QBackingStore>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <private/qhighdpiscaling_p.h>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tamrivo {
namespace {

using test::ScriptedRandom;

class BoardOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    CellWidget* Cell(int k) const { return window.View().imgMap(k); }

    QAction& SizeItem(int width) const { return test::Named(window, ("mnuSize" + std::to_string(width)).c_str()); }

    // Every cell holds a picture of exactly its device pixels at `ratio`, carrying that ratio,
    // and what the cell paints is that picture pixel for pixel: a picture drawn at another
    // size, or at its own size but scaled by the painter, would paint different pixels.
    void ExpectEveryCellPaintsItsDevicePixels(qreal ratio, const QSize& logical) const
    {
        const QSize device(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
        for (int k = 1; k <= CellCount; ++k) {
            SCOPED_TRACE("cell " + std::to_string(k));
            CellWidget* cell = Cell(k);
            ASSERT_EQ(cell->size(), logical) << "the cell's logical size must not follow the screen";
            const QPixmap& picture = cell->pixmap();
            ASSERT_EQ(picture.devicePixelRatio(), ratio);
            ASSERT_EQ(picture.size(), device);
            const QImage painted = cell->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(painted.size(), device);
            ASSERT_TRUE(painted == picture.toImage().convertToFormat(QImage::Format_RGB32))
                << "the cell paints its picture scaled";
        }
    }

    ScriptedRandom random;
    frmMain window{random};
};

// One process per scale: CTest sets QT_SCALE_FACTOR. The test program checks the scale settings
// as the game does, so a scale that the game refuses (below 1) is gone and the window must run
// at 1; one that it takes is still there and the window must run at it. So a run at the wrong
// ratio cannot pass for the right one.
class HighDensityTest : public BoardOnScreen {
protected:
    void SetUp() override
    {
        bool isNumber = true;
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) ratio = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&isNumber);
        ASSERT_TRUE(isNumber) << "QT_SCALE_FACTOR is no number";
        BoardOnScreen::SetUp();
        ASSERT_EQ(window.devicePixelRatioF(), ratio) << "the window does not run at the ratio of the scale";
    }

    // What the screen gets of the window: its buffer, in device pixels.
    QImage Buffer() const
    {
        QCoreApplication::processEvents();  // the repaints that the last commands asked for
        const auto* buffer = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
        return buffer != nullptr ? buffer->convertToFormat(QImage::Format_RGB32) : QImage();
    }

    // A cell that paints right on its own can still be cut off or moved by the painting of the
    // window around it, as below ratio 1, where Qt draws every widget at 1 into a smaller buffer.
    // Each cell inside the window must be in the buffer at its place, whole but for its outermost
    // device pixels, which may go either way where a cell's edge falls between two.
    void ExpectTheWindowShowsEveryCellWhole() const
    {
        const QImage buffer = Buffer();
        ASSERT_EQ(buffer.size(), (QSizeF(window.size()) * ratio).toSize()) << "the window's buffer is not at its ratio";
        for (int k = 1; k <= CellCount; ++k) {
            const QRect cell(Cell(k)->mapTo(&window, QPoint(0, 0)), Cell(k)->size());
            if (!window.rect().contains(cell)) continue;  // the 56-pixel board is larger than the window
            const QImage picture = Cell(k)->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
            const QPoint origin(qRound(cell.x() * ratio), qRound(cell.y() * ratio));
            int differing = 0;
            for (int y = 1; y < picture.height() - 1; ++y) {
                for (int x = 1; x < picture.width() - 1; ++x) {
                    const QPoint at = origin + QPoint(x, y);
                    if (!buffer.rect().contains(at) || buffer.pixel(at) != picture.pixel(x, y)) ++differing;
                }
            }
            ASSERT_EQ(differing, 0) << "cell " << k << " is not shown whole at (" << origin.x() << ", " << origin.y() << ")";
        }
    }

    qreal ratio = 1;
};

TEST_F(HighDensityTest, EveryCellPaintsPicturesOfItsOwnDevicePixels)
{
    for (const PictureSize& size : PictureSizes) {
        SCOPED_TRACE(size.CellWidth);
        SizeItem(size.CellWidth).trigger();
        ExpectEveryCellPaintsItsDevicePixels(ratio, QSize(size.CellWidth, size.CellHeight));
        // A turn repaints through another path than the layout; its cells must match too.
        for (int k : {1, 60, 62, 121}) QTest::mouseClick(Cell(k), Qt::LeftButton);
        ExpectEveryCellPaintsItsDevicePixels(ratio, QSize(size.CellWidth, size.CellHeight));
    }
}

TEST_F(HighDensityTest, TheWindowShowsEveryCellWholeAtItsPlace)
{
    for (const PictureSize& size : PictureSizes) {
        SCOPED_TRACE(size.CellWidth);
        SizeItem(size.CellWidth).trigger();
        ExpectTheWindowShowsEveryCellWhole();
        for (int k : {1, 60, 62, 121}) QTest::mouseClick(Cell(k), Qt::LeftButton);
        ExpectTheWindowShowsEveryCellWhole();
    }
}

// The corners of a cell are the first and last logical pixels of its rectangle; at a
// fractional ratio they are where rounding would hand a click to a neighbour.
TEST_F(HighDensityTest, ClicksReachTheCellUnderThePointer)
{
    QSignalSpy clicked(&window.View(), &BoardView::cellClicked);
    for (const int width : {28, 42}) {
        SizeItem(width).trigger();
        for (int k : {1, 11, 12, 22, 61, 121}) {
            const QRect cell = Cell(k)->rect();
            for (const QPoint at : {cell.center(), cell.topLeft(), cell.bottomRight()}) {
                clicked.clear();
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, Cell(k)->mapTo(&window, at));
                ASSERT_EQ(clicked.size(), 1) << "size " << width << ", cell " << k << " at " << at.x() << ", " << at.y();
                EXPECT_EQ(clicked.front().front().toInt(), k) << "size " << width << " at " << at.x() << ", " << at.y();
            }
        }
        // Just past a cell's right edge is the gap before its neighbour.
        clicked.clear();
        const QPoint gap = Cell(1)->mapTo(&window, Cell(1)->rect().topRight() + QPoint(1, Cell(1)->height() / 2));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, gap);
        EXPECT_EQ(clicked.size(), 0) << "size " << width << ": a click in the gap reached a cell";
    }
}

// How far apart two colours stand for the eye: the ratio of their relative luminances, as the
// accessibility guidelines define it (1 for equal colours, 21 for black on white).
double Contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb rgb) {
        const auto linear = [](int channel) {
            const double c = channel / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The keyboard cursor over each of the eight pictures at each size: all along the straight part
// of every side one of its strokes stands at least 3 : 1 apart from the picture beneath (what
// the guidelines ask of a control's outline), and away from the edges, where the cat is, every
// pixel stays as the picture has it.
TEST_F(HighDensityTest, TheCursorStandsOutOnEveryPictureAndCoversOnlyTheEdge)
{
    const PictureSet pictures;
    CellWidget* cell = Cell(1);
    for (const PictureSize& size : PictureSizes) {
        SizeItem(size.CellWidth).trigger();
        const Pictures set = pictures.ForScreen(size.CellWidth, ratio);
        for (std::size_t code = 0; code < set.size(); ++code) {
            SCOPED_TRACE("size " + std::to_string(size.CellWidth) + ", picture " + std::to_string(code));
            cell->setPixmap(set[code]);
            cell->setCursorShown(false);
            const QImage plain = cell->grab().toImage().convertToFormat(QImage::Format_RGB32);
            cell->setCursorShown(true);
            const QImage shown = cell->grab().toImage().convertToFormat(QImage::Format_RGB32);
            cell->setCursorShown(false);
            ASSERT_TRUE(plain == set[code].toImage().convertToFormat(QImage::Format_RGB32)) << "the hidden cursor shows";
            ASSERT_EQ(shown.size(), plain.size());

            const int w = shown.width();
            const int h = shown.height();
            const int band = static_cast<int>(std::ceil(4 * ratio)) + 1;              // the strokes lie within
            const int corner = static_cast<int>(std::ceil(size.CellWidth / 4.0 * ratio));  // the rounded part
            const auto standsOut = [&](auto at) {
                double best = 1;
                for (int depth = 0; depth < band; ++depth) {
                    const QPoint p = at(depth);
                    best = std::max(best, Contrast(shown.pixel(p), plain.pixel(p)));
                }
                return best;
            };
            for (int t = corner; t < w - corner; ++t) {
                ASSERT_GE(standsOut([&](int d) { return QPoint(t, d); }), 3.0) << "top side at " << t;
                ASSERT_GE(standsOut([&](int d) { return QPoint(t, h - 1 - d); }), 3.0) << "bottom side at " << t;
            }
            for (int t = corner; t < h - corner; ++t) {
                ASSERT_GE(standsOut([&](int d) { return QPoint(d, t); }), 3.0) << "left side at " << t;
                ASSERT_GE(standsOut([&](int d) { return QPoint(w - 1 - d, t); }), 3.0) << "right side at " << t;
            }
            for (int y = band; y < h - band; ++y) {
                for (int x = band; x < w - band; ++x) {
                    const bool inCorner = (x < corner || x >= w - corner) && (y < corner || y >= h - corner);
                    if (inCorner) continue;
                    ASSERT_EQ(shown.pixel(x, y), plain.pixel(x, y)) << "the cursor reaches in to " << x << ", " << y;
                }
            }
        }
    }
}

// The window starts on a screen at ratio 1 beside one at 2 (CTest gives the platform both, and
// Qt the second one's scale); moving it across must give every cell that screen's pictures and
// change nothing else.
class ScreenChangeTest : public BoardOnScreen {
protected:
    static QScreen* ScreenNamed(const char* name)
    {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == QLatin1String(name)) return screen;
        }
        return nullptr;
    }
};

TEST_F(ScreenChangeTest, CellsFollowTheWindowToAScreenOfAnotherRatio)
{
    QScreen* plain = ScreenNamed("Plain");
    QScreen* dense = ScreenNamed("Dense");
    ASSERT_TRUE(plain && dense) << "run with the two screens of hidpi_two_screens.json";
    ASSERT_EQ(dense->devicePixelRatio(), 2.0);
    window.windowHandle()->setScreen(plain);
    ASSERT_EQ(window.devicePixelRatioF(), 1.0);
    QTest::mouseClick(Cell(1), Qt::LeftButton);

    const GameState before = window.State();
    std::vector<QRect> geometry;
    for (int k = 1; k <= CellCount; ++k) geometry.push_back(Cell(k)->geometry());
    const QSize logical(window.State().CellWidth, window.State().CellHeight);

    window.windowHandle()->setScreen(dense);
    ASSERT_EQ(window.devicePixelRatioF(), 2.0);
    ExpectEveryCellPaintsItsDevicePixels(2.0, logical);

    window.windowHandle()->setScreen(plain);
    ASSERT_EQ(window.devicePixelRatioF(), 1.0);
    ExpectEveryCellPaintsItsDevicePixels(1.0, logical);
    const PictureSet pictures;
    for (int k = 1; k <= CellCount; ++k) {
        ASSERT_EQ(Cell(k)->geometry(), geometry[static_cast<std::size_t>(k - 1)]) << "cell " << k;
        ASSERT_EQ(Cell(k)->pixmap().toImage(), pictures.Picture(logical.width(), window.State().Board[k]).toImage())
            << "back at ratio 1, cell " << k << " must show the picture of its code";
    }
    EXPECT_EQ(window.State().Board, before.Board);
    EXPECT_EQ(window.State().Shown, before.Shown);
    EXPECT_EQ(window.State().CatCell, before.CatCell);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
// From Qt 6.6 a window's ratio can change while it stays on its screen (a desktop's new scale,
// or a Wayland compositor's scale for the window, sent after the move): the platform tells Qt,
// and Qt the widgets. Older Qt tells a window of no such change.
TEST_F(ScreenChangeTest, CellsFollowANewRatioOnTheSameScreen)
{
    QScreen* plain = ScreenNamed("Plain");
    ASSERT_TRUE(plain) << "run with the two screens of hidpi_two_screens.json";
    window.windowHandle()->setScreen(plain);
    ASSERT_EQ(window.devicePixelRatioF(), 1.0);
    const QSize logical(window.State().CellWidth, window.State().CellHeight);

    const auto rescale = [&](qreal ratio) {
        QHighDpiScaling::setScreenFactor(plain, ratio);
        QWindowSystemInterface::handleWindowDevicePixelRatioChanged<QWindowSystemInterface::SynchronousDelivery>(
            window.windowHandle());
    };
    rescale(2);
    const bool followed = window.devicePixelRatioF() == 2.0;
    if (followed) ExpectEveryCellPaintsItsDevicePixels(2.0, logical);
    rescale(1);
    ASSERT_TRUE(followed) << "Qt did not move the window to the new ratio";
    ASSERT_EQ(window.devicePixelRatioF(), 1.0);
    ExpectEveryCellPaintsItsDevicePixels(1.0, logical);
}
#endif

}  // namespace
}  // namespace tamrivo
