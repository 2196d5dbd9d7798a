// SPDX-License-Identifier: MIT
// The compiled-in pictures as the window gets them: lookup by size and code, and the window icon.
#include "assets/picture_set.h"
#include "picture_files.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <span>
#include <set>
#include <tuple>
#include <utility>

namespace tamrivo::test {
namespace {

// One set for the whole suite, read once as the window reads it.
template <class Base>
class WithPictureSet : public Base {
protected:
    static void SetUpTestSuite() { pictures = std::make_unique<PictureSet>(); }
    static void TearDownTestSuite() { pictures.reset(); }
    static inline std::unique_ptr<PictureSet> pictures;
};

class PictureSetTest : public WithPictureSet<testing::TestWithParam<std::tuple<int, int>>> {};

TEST_P(PictureSetTest, LookupGivesTheCommittedPictureOfThatSize)
{
    const auto [sizeIndex, code] = GetParam();
    const PictureSize& size = PictureSizes.at(static_cast<std::size_t>(sizeIndex));
    const std::array<QPixmap, 8>& set = size.width == 28 ? pictures->imgShow28 : size.width == 42 ? pictures->imgShow42 : pictures->imgShow56;
    const QPixmap& picture = pictures->Picture(size.width, code);
    EXPECT_EQ(&picture, &set[static_cast<std::size_t>(code)]) << "the lookup hands out the held picture itself";
    ASSERT_EQ(picture.size(), QSize(size.width, size.height));

    const Bitmap committed = ReadPicture(size.width, code);
    ASSERT_EQ(committed.width, size.width);
    const QImage image = picture.toImage();
    int differing = 0;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (Rgb{c.red(), c.green(), c.blue()} != committed.At(x, y) || c.alpha() != 255) ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << "pixels unlike the committed file";
}

INSTANTIATE_TEST_SUITE_P(AllPairs, PictureSetTest, testing::Combine(testing::Range(0, CellSizeCount), testing::Range(0, 8)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::to_string(PictureSizes.at(static_cast<std::size_t>(std::get<0>(info.param))).width) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The pictures for a cell size on a screen of some ratio, as the board view asks for them.
struct ScreenCase {
    qreal ratio;
    // The stored set whose pixels the pictures are, for each cell size; 0 where the ratio is
    // between the drawn ones and the pictures are reduced from the set of the next larger one.
    std::array<int, 3> storedWidth;
    std::array<int, 3> reducedFrom;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << "ratio " << c.ratio; }

class ScreenPicturesTest : public WithPictureSet<testing::TestWithParam<ScreenCase>> {};
class ScreenPicturesEdgeTest : public WithPictureSet<testing::Test> {};

// The area mean of `source` over each pixel of a width x height picture, channel by channel.
QImage AreaMean(const Bitmap& source, int width, int height)
{
    QImage mean(width, height, QImage::Format_RGB32);
    const double sx = static_cast<double>(source.width) / width, sy = static_cast<double>(source.height) / height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            for (int py = static_cast<int>(y * sy); py < std::min<double>(source.height, std::ceil((y + 1) * sy)); ++py) {
                const double wy = std::min(py + 1.0, (y + 1) * sy) - std::max<double>(py, y * sy);
                for (int px = static_cast<int>(x * sx); px < std::min<double>(source.width, std::ceil((x + 1) * sx)); ++px) {
                    const double w = wy * (std::min(px + 1.0, (x + 1) * sx) - std::max<double>(px, x * sx));
                    r += w * source.At(px, py).r;
                    g += w * source.At(px, py).g;
                    b += w * source.At(px, py).b;
                }
            }
            const double area = sx * sy;
            mean.setPixel(x, y, qRgb(qRound(r / area), qRound(g / area), qRound(b / area)));
        }
    }
    return mean;
}

TEST_P(ScreenPicturesTest, EachPictureHasTheCellsDevicePixelsAndCarriesTheRatio)
{
    const ScreenCase& c = GetParam();
    for (std::size_t s = 0; s < 3; ++s) {
        const PictureSize& size = PictureSizes[s];
        SCOPED_TRACE(size.width);
        const QSize device(qRound(size.width * c.ratio), qRound(size.height * c.ratio));
        const Pictures set = pictures->ForScreen(size.width, c.ratio);
        for (int code = 0; code < 8; ++code) {
            SCOPED_TRACE(code);
            const QPixmap& picture = set[static_cast<std::size_t>(code)];
            ASSERT_EQ(picture.size(), device);
            ASSERT_EQ(picture.devicePixelRatio(), c.ratio);
            const QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);
            if (c.storedWidth[s] != 0) {
                const Bitmap stored = ReadPicture(c.storedWidth[s], code);
                ASSERT_EQ(QSize(stored.width, stored.height), device) << "the case names the wrong set";
                int differing = 0;
                for (int y = 0; y < device.height(); ++y) {
                    for (int x = 0; x < device.width(); ++x) {
                        const QColor p = image.pixelColor(x, y);
                        if (Rgb{p.red(), p.green(), p.blue()} != stored.At(x, y)) ++differing;
                    }
                }
                EXPECT_EQ(differing, 0) << "pixels unlike the stored set of " << c.storedWidth[s];
                continue;
            }
            // Reduced once from the next larger drawn set: close to its area mean, where a
            // smaller set enlarged or a plain resampling would miss along every outline.
            const QImage mean = AreaMean(ReadPicture(c.reducedFrom[s], code), device.width(), device.height());
            int far = 0;
            for (int y = 0; y < device.height(); ++y) {
                for (int x = 0; x < device.width(); ++x) {
                    const QColor p = image.pixelColor(x, y), m = mean.pixelColor(x, y);
                    if (std::abs(p.red() - m.red()) > 12 || std::abs(p.green() - m.green()) > 12 || std::abs(p.blue() - m.blue()) > 12) ++far;
                }
            }
            EXPECT_EQ(far, 0) << "pixels far from the area mean of the " << c.reducedFrom[s] << " set";
        }
    }
}

// At ratio 1 the board gets the holders' own pictures, shared, not copies of them.
TEST_F(ScreenPicturesEdgeTest, AtRatioOneTheyAreTheHoldersThemselves)
{
    for (const PictureSize& size : std::span(PictureSizes).first(3)) {
        const Pictures set = pictures->ForScreen(size.width, 1.0);
        for (int code = 0; code < 8; ++code) {
            EXPECT_EQ(set[static_cast<std::size_t>(code)].cacheKey(), pictures->Picture(size.width, code).cacheKey())
                << "size " << size.width << ", code " << code;
        }
    }
}

// Past the largest drawn ratio the largest set is enlarged: still the cell's device pixels.
TEST_F(ScreenPicturesEdgeTest, AboveTheDrawnRatiosTheLargestSetIsEnlarged)
{
    const Pictures set = pictures->ForScreen(56, 4.0);
    for (int code = 0; code < 8; ++code) {
        const QImage image = set[static_cast<std::size_t>(code)].toImage();
        ASSERT_EQ(image.size(), QSize(224, 208));
        EXPECT_EQ(set[static_cast<std::size_t>(code)].devicePixelRatio(), 4.0);
        EXPECT_EQ(image.pixelColor(0, 0), QColor(198, 195, 198)) << "code " << code;
        const QColor centre = image.pixelColor(112, 104);
        EXPECT_EQ(centre, code == 0 ? QColor(90, 166, 0) : code == 1 ? QColor(33, 48, 0) : QColor(0, 0, 0)) << "code " << code;
    }
}

// A ratio that no one checked (an X resource, a screen that reports a size of 0 mm) gets the
// pictures of the nearest ratio the window is drawn at: never a picture in proportion to it,
// none of 0 or negative pixels, and no failed assertion.
struct UncheckedRatio {
    const char* name;
    qreal ratio;
    qreal drawnAt;
};

void PrintTo(const UncheckedRatio& c, std::ostream* out) { *out << c.name; }

class UncheckedRatioTest : public WithPictureSet<testing::TestWithParam<UncheckedRatio>> {};

TEST_P(UncheckedRatioTest, GetsThePicturesOfTheNearestRatioDrawnAt)
{
    const UncheckedRatio& c = GetParam();
    for (const PictureSize& size : std::span(PictureSizes).first(3)) {
        SCOPED_TRACE(size.width);
        const Pictures set = pictures->ForScreen(size.width, c.ratio);
        const Pictures nearest = pictures->ForScreen(size.width, c.drawnAt);
        for (std::size_t code = 0; code < set.size(); ++code) {
            SCOPED_TRACE(code);
            const QSize got = set[code].size();
            ASSERT_EQ(got, nearest[code].size()) << "a picture of " << got.width() << " x " << got.height() << " pixels";
            EXPECT_EQ(set[code].devicePixelRatio(), c.drawnAt);
            EXPECT_EQ(set[code].toImage(), nearest[code].toImage());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ScreenPictures, UncheckedRatioTest,
    testing::Values(UncheckedRatio{"Zero", 0.0, 1.0}, UncheckedRatio{"MinusOne", -1.0, 1.0},
                    UncheckedRatio{"MinusInt16", -32768.0, 1.0}, UncheckedRatio{"Tiny", 1e-300, 1.0},
                    UncheckedRatio{"Half", 0.5, 1.0}, UncheckedRatio{"NotANumber", std::nan(""), 1.0},
                    UncheckedRatio{"JustPastEight", 8.5, 8.0}, UncheckedRatio{"AThousand", 1000.0, 8.0},
                    UncheckedRatio{"TenMillion", 1e7, 8.0}, UncheckedRatio{"Infinite", HUGE_VAL, 8.0}),
    [](const testing::TestParamInfo<UncheckedRatio>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(DrawnAndBetween, ScreenPicturesTest,
                         testing::Values(ScreenCase{1.0, {28, 42, 56}, {}}, ScreenCase{1.5, {42, 63, 84}, {}},
                                         ScreenCase{2.0, {56, 84, 112}, {}}, ScreenCase{3.0, {84, 126, 168}, {}},
                                         ScreenCase{1.25, {}, {42, 63, 84}}, ScreenCase{1.75, {}, {56, 84, 112}},
                                         ScreenCase{2.5, {}, {84, 126, 168}}),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                             return "ratio" + std::to_string(qRound(info.param.ratio * 100));
                         });

TEST(WindowIconTest, OffersThe16And32And48PixelImages)
{
    const QIcon icon = WindowIcon();
    ASSERT_FALSE(icon.isNull());
    std::set<std::pair<int, int>> sizes;
    for (const QSize& s : icon.availableSizes()) sizes.emplace(s.width(), s.height());
    EXPECT_EQ(sizes, (std::set<std::pair<int, int>>{{16, 16}, {32, 32}, {48, 48}}));
}

// The window's icon image of each size, colour and alpha of every pixel, against the PNG that
// the desktop's icon theme gets: both come from the same drawing, so any difference is a fault
// in taking the .ico apart.
class WindowIconTest : public testing::TestWithParam<int> {};

TEST_P(WindowIconTest, IsTheCommittedPngPixelForPixel)
{
    const int size = GetParam();
    const QImage shown = WindowIcon().pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(size, size));
    QImage committed;
    ASSERT_TRUE(committed.load(QString::fromStdString(AssetPath("icon/tamrivo-" + std::to_string(size) + ".png")), "PNG"));
    committed = committed.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(committed.size(), QSize(size, size));

    int differing = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb got = shown.pixel(x, y);
            const QRgb want = committed.pixel(x, y);
            if (got == want) continue;
            if (++differing <= 5) {
                ADD_FAILURE() << "(" << x << ", " << y << ") is RGBA(" << qRed(got) << ", " << qGreen(got) << ", " << qBlue(got)
                              << ", " << qAlpha(got) << "), the PNG has RGBA(" << qRed(want) << ", " << qGreen(want) << ", "
                              << qBlue(want) << ", " << qAlpha(want) << ")";
            }
        }
    }
    EXPECT_EQ(differing, 0) << "pixels unlike the committed PNG";
}

INSTANTIATE_TEST_SUITE_P(ThreeSizes, WindowIconTest, testing::Values(16, 32, 48),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// The PNGs for the desktop icon theme are the same images as the .ico, mask turned into alpha.
class IconPngTest : public testing::TestWithParam<int> {};

TEST_P(IconPngTest, MatchesTheIconImageOfItsSize)
{
    constexpr int sizes[] = {16, 32, 48};
    const int size = sizes[GetParam()];
    const Bytes ico = ReadBytes(AssetPath("icon/tamrivo.ico"));
    ASSERT_EQ(ico.size(), 11502u);
    const IconImage expected = DecodeIconImage(ico, U32(ico, 6 + 16 * static_cast<std::size_t>(GetParam()) + 12));
    ASSERT_EQ(expected.colour.width, size);
    QImage png;
    ASSERT_TRUE(png.load(QString::fromStdString(AssetPath("icon/tamrivo-" + std::to_string(size) + ".png")), "PNG"));
    ASSERT_EQ(png.size(), QSize(size, size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QColor c = png.pixelColor(x, y);
            if (expected.Clear(x, y)) {
                EXPECT_EQ(c.alpha(), 0) << "(" << x << ", " << y << ")";
            } else {
                EXPECT_EQ(c.alpha(), 255) << "(" << x << ", " << y << ")";
                EXPECT_EQ((Rgb{c.red(), c.green(), c.blue()}), expected.colour.At(x, y)) << "(" << x << ", " << y << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ThreeSizes, IconPngTest, testing::Range(0, 3));

}  // namespace
}  // namespace tamrivo::test

int main(int argc, char** argv)
{
    // The tests run with no display, also when CTest lists them at build time.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
