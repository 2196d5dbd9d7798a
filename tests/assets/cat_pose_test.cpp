// SPDX-License-Identifier: MIT
// The six cat pictures: a black silhouette over the free picture, its size, place, ears and mirror images.
#include "picture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tamrivo::test {
namespace {

// How far the cat darkens a pixel towards black: 0 where the free picture shows, 1 for solid cat.
// Green is the largest channel of every free pixel, so it measures best.
double Darkness(const Bitmap& cat, const Bitmap& free, int x, int y)
{
    return std::clamp(1.0 - static_cast<double>(cat.At(x, y).g) / free.At(x, y).g, 0.0, 1.0);
}

enum class View { Back, Profile, Front };

struct Pose {
    int code;
    View view;
    bool facesRight;
};
constexpr std::array<Pose, 6> Poses{{
    {2, View::Back, true}, {3, View::Profile, true}, {4, View::Front, true},
    {5, View::Front, false}, {6, View::Profile, false}, {7, View::Back, false},
}};

void PrintTo(const Pose& pose, std::ostream* out) { *out << "picture " << pose.code; }

// What a picture shows of the cat, measured from its pixels against the free picture.
struct Silhouette {
    double share = 0;  // of the whole picture
    double centreX = 0;
    double centreY = 0;
    int top = -1, bottom = -1, left = -1, right = -1;  // rows and columns at least half covered
};

Silhouette Measure(const Bitmap& cat, const Bitmap& free)
{
    Silhouette s;
    double sum = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < cat.height; ++y) {
        for (int x = 0; x < cat.width; ++x) {
            const double d = Darkness(cat, free, x, y);
            sum += d;
            sumX += d * (x + 0.5);
            sumY += d * (y + 0.5);
            if (d < 0.5) continue;
            if (s.top < 0) s.top = y;
            s.bottom = y;
            s.left = s.left < 0 ? x : std::min(s.left, x);
            s.right = std::max(s.right, x);
        }
    }
    s.share = sum / (cat.width * cat.height);
    s.centreX = sum > 0 ? sumX / sum : 0;
    s.centreY = sum > 0 ? sumY / sum : 0;
    return s;
}

class CatPictureTest : public testing::TestWithParam<std::tuple<int, Pose>> {
protected:
    void SetUp() override
    {
        width = PictureSizes.at(static_cast<std::size_t>(std::get<0>(GetParam()))).width;
        cat = ReadPicture(width, ThePose().code);
        free = ReadPicture(width, 0);
        ASSERT_EQ(cat.width, width);
        ASSERT_EQ(free.width, width);
    }
    const Pose& ThePose() const { return std::get<1>(GetParam()); }
    // Two pixels of the 56-pixel picture, at this size.
    int TwoPixels() const { return std::max(1, (2 * width + 55) / 56); }

    int width = 0;
    Bitmap cat;
    Bitmap free;
};

// Solid black laid over the free picture: each pixel is the free pixel scaled towards black,
// the same way in all three channels, so the disc behind the cat keeps its colour. In the
// reduced pictures a pixel on the disc's rim averages rim and cat unevenly, so there only the
// pixels over plain green or plain surround are held to it. The denser sets are reduced from
// a master that was itself rounded to 5-6-5, so red and blue may be off by one unit more.
TEST_P(CatPictureTest, IsTheFreePictureDarkenedTowardsBlack)
{
    const int slack = width <= 56 ? 8 : 9;
    int darkened = 0;
    for (int y = 0; y < cat.height; ++y) {
        for (int x = 0; x < cat.width; ++x) {
            const Rgb c = cat.At(x, y), f = free.At(x, y);
            if (c != f) ++darkened;
            if (width != MasterWidthOf(width) && f != FreeGreen && f != Surround) continue;
            const double keep = 1 - Darkness(cat, free, x, y);
            EXPECT_LE(std::abs(c.r - f.r * keep), slack) << "red at (" << x << ", " << y << ")";
            EXPECT_LE(std::abs(c.b - f.b * keep), slack) << "blue at (" << x << ", " << y << ")";
            EXPECT_LE(c.g, f.g) << "the cat only darkens, at (" << x << ", " << y << ")";
        }
    }
    EXPECT_GT(darkened, cat.width * cat.height / 4);
}

// No stray specks and no loose parts: every pixel the cat touches joins the one silhouette.
TEST_P(CatPictureTest, CatIsOnePiece)
{
    std::vector<int> seen(cat.pixels.size(), 0);
    int pieces = 0;
    for (std::size_t start = 0; start < cat.pixels.size(); ++start) {
        if (seen[start] || cat.pixels[start] == free.pixels[start]) continue;
        ++pieces;
        std::vector<std::size_t> todo{start};
        seen[start] = 1;
        while (!todo.empty()) {
            const std::size_t i = todo.back();
            todo.pop_back();
            const int x = static_cast<int>(i) % cat.width, y = static_cast<int>(i) / cat.width;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= cat.width || ny >= cat.height) continue;
                    const std::size_t n = static_cast<std::size_t>(ny) * cat.width + nx;
                    if (seen[n] || cat.pixels[n] == free.pixels[n]) continue;
                    seen[n] = 1;
                    todo.push_back(n);
                }
            }
        }
    }
    EXPECT_EQ(pieces, 1);
}

TEST_P(CatPictureTest, CoversItsShareOfThePicture)
{
    const Silhouette s = Measure(cat, free);
    if (ThePose().view == View::Profile) {
        EXPECT_NEAR(s.share, 0.35, 0.01);
    } else if (width == 56) {
        EXPECT_GE(s.share, 0.38);
        EXPECT_LE(s.share, 0.39);
    } else {
        EXPECT_NEAR(s.share, 0.385, 0.0075) << "the reduced pictures keep the share of the largest";
    }
}

TEST_P(CatPictureTest, HasTheHeightAndWidthOfItsView)
{
    const Silhouette s = Measure(cat, free);
    const double height = static_cast<double>(s.bottom - s.top + 1) / cat.height;
    const double across = static_cast<double>(s.right - s.left + 1) / cat.width;
    if (ThePose().view == View::Profile) {
        EXPECT_NEAR(height, 5.0 / 6, 0.05);
        EXPECT_NEAR(across, 3.0 / 4, 0.05);
    } else {
        EXPECT_LE(s.top, TwoPixels()) << "reaches the top of the disc";
        EXPECT_GE(s.bottom, cat.height - 1 - TwoPixels()) << "reaches the bottom of the disc";
        EXPECT_NEAR(across, 3.0 / 5, 0.05);
    }
}

TEST_P(CatPictureTest, CentreOfAreaIsNearThePictureCentre)
{
    const Silhouette s = Measure(cat, free);
    EXPECT_NEAR(s.centreX, cat.width / 2.0, cat.width / 20.0);
    EXPECT_NEAR(s.centreY, cat.height / 2.0, cat.height / 20.0);
}

// Front and back views: the ear on the side the cat faces pokes just out of the disc; nothing else does.
// Profiles stay inside the disc. A free pixel counts as outside when the disc covers hardly any
// of it, so a cat sitting on the rim at the bottom does not count as leaving; the ear counts as
// past the rim where it darkens a pixel that shows more surround than disc. The back views sit
// on the rim, and picture 7 is moved off the disc's lowest point: in the finer sets its base
// shows just past the rim in the bottom rows, within two pixels of the disc like the ear.
TEST_P(CatPictureTest, OnlyTheFacingEarLeavesTheDisc)
{
    const auto outside = [this](int x, int y) { return free.At(x, y).b >= Surround.b * 93 / 100; };
    const auto mostlySurround = [this](int x, int y) { return free.At(x, y).b > Surround.b / 2; };
    for (int y = 0; y < cat.height; ++y) {
        for (int x = 0; x < cat.width; ++x) {
            const double darkness = Darkness(cat, free, x, y);
            if (!outside(x, y) || darkness < 0.05) continue;
            ASSERT_NE(ThePose().view, View::Profile) << "profile leaves the disc at (" << x << ", " << y << ")";
            const bool base = ThePose().view == View::Back && y >= cat.height - TwoPixels();
            const bool facingSide = ThePose().facesRight ? x >= cat.width / 2 : x < cat.width / 2;
            if (!base) {
                EXPECT_TRUE(facingSide) << "the far ear leaves the disc at (" << x << ", " << y << ")";
                EXPECT_LT(y, cat.height / 8) << "only an ear tip may leave the disc, not (" << x << ", " << y << ")";
            }
            bool nearDisc = false;
            for (int dy = base ? -TwoPixels() : 0; dy <= TwoPixels() && !nearDisc; ++dy) {
                for (int dx = -TwoPixels(); dx <= TwoPixels() && !nearDisc; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    nearDisc = nx >= 0 && nx < cat.width && ny < cat.height && !outside(nx, ny);
                }
            }
            EXPECT_TRUE(nearDisc) << "the cat reaches more than two pixels past the rim at (" << x << ", " << y << ")";
        }
    }
    int pastTheRim = 0;
    for (int y = 0; y < cat.height / 8; ++y) {
        for (int x = 0; x < cat.width; ++x) {
            const bool facingSide = ThePose().facesRight ? x >= cat.width / 2 : x < cat.width / 2;
            if (facingSide && mostlySurround(x, y) && Darkness(cat, free, x, y) >= 0.25) ++pastTheRim;
        }
    }
    if (ThePose().view != View::Profile) {
        EXPECT_GE(pastTheRim, 1) << "the facing ear should reach past the rim";
    } else {
        EXPECT_EQ(pastTheRim, 0) << "a profile's ear stays inside";
    }
}

std::string PoseName(const testing::TestParamInfo<std::tuple<int, Pose>>& info)
{
    return std::to_string(PictureSizes.at(static_cast<std::size_t>(std::get<0>(info.param))).width) + "_" +
           std::to_string(std::get<1>(info.param).code);
}

INSTANTIATE_TEST_SUITE_P(AllCats, CatPictureTest, testing::Combine(testing::Range(0, StoredSetCount), testing::ValuesIn(Poses)), PoseName);

TEST(BackViewTest, UpRightBackViewSitsOnTheRim)
{
    for (const PictureSize& size : PictureSizes) {
        const Bitmap cat = ReadPicture(size.width, 2);
        const Bitmap free = ReadPicture(size.width, 0);
        ASSERT_EQ(cat.width, size.width);
        ASSERT_EQ(free.width, size.width);
        bool onBottomRow = false;
        for (int x = 0; x < cat.width; ++x) onBottomRow = onBottomRow || Darkness(cat, free, x, cat.height - 1) >= 0.5;
        EXPECT_TRUE(onBottomRow) << "at " << size.width << " pixels the base should meet the rim at the bottom";
    }
}

// Picture `mirror` is picture `original` flipped left to right and then moved left by `shift`
// fourteenths of the width.
struct MirrorCase {
    int mirror;
    int original;
    int shiftFourteenths;
};

void PrintTo(const MirrorCase& m, std::ostream* out) { *out << m.mirror << " from " << m.original; }

class MirrorTest : public testing::TestWithParam<std::tuple<int, MirrorCase>> {};

TEST_P(MirrorTest, IsTheOtherPoseFlipped)
{
    const int width = PictureSizes.at(static_cast<std::size_t>(std::get<0>(GetParam()))).width;
    const MirrorCase& m = std::get<1>(GetParam());
    const Bitmap free = ReadPicture(width, 0);
    const Bitmap mirror = ReadPicture(width, m.mirror);
    const Bitmap original = ReadPicture(width, m.original);
    ASSERT_EQ(mirror.width, width);
    ASSERT_EQ(original.width, width);
    // At 63 pixels a fourteenth is 4.5: the original is then read between two pixels.
    const double shift = m.shiftFourteenths * width / 14.0;
    const auto originalAt = [&](int from, int y) { return from >= 0 && from < width ? Darkness(original, free, from, y) : 0.0; };
    int differing = 0, catPixels = 0;
    for (int y = 0; y < mirror.height; ++y) {
        for (int x = 0; x < mirror.width; ++x) {
            const double from = mirror.width - 1 - (x + shift);
            const int left = static_cast<int>(std::floor(from));
            const double expected = originalAt(left, y) * (left + 1 - from) + originalAt(left + 1, y) * (from - left);
            const double actual = Darkness(mirror, free, x, y);
            if (actual > 0) ++catPixels;
            if (std::abs(actual - expected) > 0.25) ++differing;
        }
    }
    EXPECT_GT(catPixels, 0);
    EXPECT_LE(differing, 4) << "pixels where picture " << m.mirror << " is not picture " << m.original << " mirrored";
}

INSTANTIATE_TEST_SUITE_P(MirrorPairs, MirrorTest,
                         testing::Combine(testing::Range(0, StoredSetCount), testing::Values(MirrorCase{5, 4, 0}, MirrorCase{6, 3, 0}, MirrorCase{7, 2, 1})),
                         [](const testing::TestParamInfo<std::tuple<int, MirrorCase>>& info) {
                             return std::to_string(PictureSizes.at(static_cast<std::size_t>(std::get<0>(info.param))).width) + "_" +
                                    std::to_string(std::get<1>(info.param).mirror);
                         });

// Every set but the two masters is its master reduced by area averaging: each reduced pixel is,
// within the 5-6-5 rounding, the mean of the part of the master it covers.
class ReductionTest : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ReductionTest, SmallerPicturesAreAreaMeansOfTheLargest)
{
    const auto [sizeIndex, code] = GetParam();
    const PictureSize& size = PictureSizes.at(static_cast<std::size_t>(sizeIndex));
    const int masterWidth = MasterWidthOf(size.width);
    const Bitmap small = ReadPicture(size.width, code);
    const Bitmap large = ReadPicture(masterWidth, code);
    ASSERT_EQ(small.width, size.width);
    ASSERT_EQ(large.width, masterWidth);
    // Master pixels per small pixel, across and down: not the same where the small set's
    // height is rounded (63 x 59 from 168 x 156).
    const double scaleX = static_cast<double>(large.width) / small.width;
    const double scaleY = static_cast<double>(large.height) / small.height;
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            double r = 0, g = 0, b = 0;
            for (int ly = static_cast<int>(y * scaleY); ly < std::ceil((y + 1) * scaleY); ++ly) {
                const double wy = std::min(ly + 1.0, (y + 1) * scaleY) - std::max<double>(ly, y * scaleY);
                for (int lx = static_cast<int>(x * scaleX); lx < std::ceil((x + 1) * scaleX); ++lx) {
                    const double w = wy * (std::min(lx + 1.0, (x + 1) * scaleX) - std::max<double>(lx, x * scaleX));
                    r += w * large.At(lx, ly).r;
                    g += w * large.At(lx, ly).g;
                    b += w * large.At(lx, ly).b;
                }
            }
            const double area = scaleX * scaleY;
            const Rgb c = small.At(x, y);
            EXPECT_NEAR(c.r, r / area, 5) << "red at (" << x << ", " << y << ")";
            EXPECT_NEAR(c.g, g / area, 3) << "green at (" << x << ", " << y << ")";
            EXPECT_NEAR(c.b, b / area, 5) << "blue at (" << x << ", " << y << ")";
        }
    }
}

// Every set but the masters 56 (index 2) and 168 (the last).
INSTANTIATE_TEST_SUITE_P(ReducedSets, ReductionTest, testing::Combine(testing::Values(0, 1, 3, 4, 5, 6), testing::Range(0, 8)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::to_string(PictureSizes.at(static_cast<std::size_t>(std::get<0>(info.param))).width) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The 28-pixel picture blown up twice is the 56-pixel one except where an outline crosses a
// 2 x 2 block: wherever the block is one colour, the small pixel has that colour.
class HalfSizeTest : public testing::TestWithParam<int> {};

TEST_P(HalfSizeTest, EnlargedTwiceMatchesTheLargestAwayFromOutlines)
{
    const int code = GetParam();
    const Bitmap small = ReadPicture(28, code);
    const Bitmap large = ReadPicture(56, code);
    ASSERT_EQ(small.width, 28);
    ASSERT_EQ(large.width, 56);
    int plainBlocks = 0;
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            const Rgb c = large.At(2 * x, 2 * y);
            if (large.At(2 * x + 1, 2 * y) != c || large.At(2 * x, 2 * y + 1) != c || large.At(2 * x + 1, 2 * y + 1) != c) continue;
            ++plainBlocks;
            EXPECT_EQ(small.At(x, y), c) << "at (" << x << ", " << y << ")";
        }
    }
    EXPECT_GT(plainBlocks, small.width * small.height / 2) << "most blocks lie away from any outline";
}

INSTANTIATE_TEST_SUITE_P(AllCodes, HalfSizeTest, testing::Range(0, 8));

}  // namespace
}  // namespace tamrivo::test
