// SPDX-License-Identifier: MIT
// The compiled-in pictures as the window gets them: lookup by size and code, and the window icon.
#include "assets/picture_set.h"
#include "picture_files.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QSize>

#include <memory>
#include <set>
#include <tuple>
#include <utility>

namespace tamrivo::test {
namespace {

// One set for the whole suite, read once as the window reads it.
class PictureSetTest : public testing::TestWithParam<std::tuple<int, int>> {
protected:
    static void SetUpTestSuite() { pictures = std::make_unique<PictureSet>(); }
    static void TearDownTestSuite() { pictures.reset(); }
    static inline std::unique_ptr<PictureSet> pictures;
};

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

INSTANTIATE_TEST_SUITE_P(AllPairs, PictureSetTest, testing::Combine(testing::Range(0, 3), testing::Range(0, 8)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::to_string(PictureSizes.at(static_cast<std::size_t>(std::get<0>(info.param))).width) + "_" +
                                    std::to_string(std::get<1>(info.param));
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
