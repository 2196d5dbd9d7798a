// SPDX-License-Identifier: MIT
// The committed window icon: its directory, the three images and their colours and mask.
#include "picture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tamrivo::test {
namespace {

struct IconEntry {
    int size;
    std::uint32_t bytes;
};
constexpr std::array<IconEntry, 3> Entries{{{16, 872}, {32, 3240}, {48, 7336}}};

Bytes IconBytes() { return ReadBytes(AssetPath("icon/tamrivo.ico")); }

TEST(IconFileTest, DirectoryListsThe16And32And48PixelImagesInOrder)
{
    const Bytes b = IconBytes();
    ASSERT_EQ(b.size(), 11502u);
    EXPECT_EQ(U16(b, 0), 0u) << "reserved";
    EXPECT_EQ(U16(b, 2), 1u) << "an icon, not a cursor";
    ASSERT_EQ(U16(b, 4), 3u) << "image count";
    std::uint32_t offset = 6 + 3 * 16;
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const std::size_t e = 6 + 16 * i;
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(b[e], Entries[i].size) << "width";
        EXPECT_EQ(b[e + 1], Entries[i].size) << "height";
        EXPECT_EQ(b[e + 2], 0) << "no palette";
        EXPECT_EQ(b[e + 3], 0) << "reserved";
        EXPECT_LE(U16(b, e + 4), 1u) << "planes";
        EXPECT_EQ(U16(b, e + 6), 24u) << "bits per pixel";
        EXPECT_EQ(U32(b, e + 8), Entries[i].bytes);
        EXPECT_EQ(U32(b, e + 12), offset) << "images follow each other";
        offset += Entries[i].bytes;
    }
    EXPECT_EQ(offset, b.size());
}

class IconImageTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        bytes = IconBytes();
        ASSERT_EQ(bytes.size(), 11502u);
        offset = U32(bytes, 6 + 16 * static_cast<std::size_t>(GetParam()) + 12);
        image = DecodeIconImage(bytes, offset);
    }
    int Size() const { return Entries.at(static_cast<std::size_t>(GetParam())).size; }
    bool IsCat(int x, int y) const { return !image.Clear(x, y) && image.colour.At(x, y) == Black; }
    bool IsRim(int x, int y) const { return !image.Clear(x, y) && image.colour.At(x, y) != Black; }
    // The cat and the dark grey where its edge half covers a pixel.
    bool IsDark(int x, int y) const
    {
        const Rgb& c = image.colour.At(x, y);
        return !image.Clear(x, y) && c.r == c.g && c.g == c.b && c.r <= 128;
    }

    Bytes bytes;
    std::size_t offset = 0;
    IconImage image;
};

TEST_P(IconImageTest, Is24BitColourWithAMaskAndNoColourTable)
{
    EXPECT_EQ(U32(bytes, offset), 40u) << "information header size";
    EXPECT_EQ(I32(bytes, offset + 4), Size());
    EXPECT_EQ(I32(bytes, offset + 8), 2 * Size()) << "height counts the colour rows and the mask rows";
    EXPECT_EQ(U16(bytes, offset + 12), 1u) << "planes";
    EXPECT_EQ(U16(bytes, offset + 14), 24u) << "bits per pixel";
    EXPECT_EQ(U32(bytes, offset + 16), 0u) << "compression";
    EXPECT_EQ(U32(bytes, offset + 32), 0u) << "colours used";
}

TEST_P(IconImageTest, AboutHalfIsSeeThroughAndBlack)
{
    int clear = 0;
    for (int y = 0; y < Size(); ++y) {
        for (int x = 0; x < Size(); ++x) {
            if (!image.Clear(x, y)) continue;
            ++clear;
            EXPECT_EQ(image.colour.At(x, y), Black) << "see-through pixel (" << x << ", " << y << ") must be black";
        }
    }
    EXPECT_NEAR(static_cast<double>(clear) / (Size() * Size()), 0.5, 0.1);
}

// The black cat is edged all round: no cat pixel touches a see-through one, and the light rim
// reaches at most two pixels beyond the cat's dark edge.
TEST_P(IconImageTest, CatIsEdgedByANarrowLightRim)
{
    int cat = 0;
    for (int y = 0; y < Size(); ++y) {
        for (int x = 0; x < Size(); ++x) {
            if (IsCat(x, y)) {
                ++cat;
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    const bool clearNeighbour = nx < 0 || ny < 0 || nx >= Size() || ny >= Size() || image.Clear(nx, ny);
                    EXPECT_FALSE(clearNeighbour) << "cat pixel (" << x << ", " << y << ") has no rim towards (" << nx << ", " << ny << ")";
                }
            }
            if (!IsRim(x, y)) continue;
            bool nearCat = false;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    nearCat = nearCat || (nx >= 0 && ny >= 0 && nx < Size() && ny < Size() && IsDark(nx, ny));
                }
            }
            EXPECT_TRUE(nearCat) << "rim pixel (" << x << ", " << y << ") is more than two pixels from the cat's edge";
        }
    }
    EXPECT_GT(cat, Size() * Size() / 4) << "the cat should be the larger part of what shows";
}

bool IsNeutralGreyNear(const Rgb& c, int value) { return c.r == c.g && c.g == c.b && std::abs(c.r - value) <= 16; }

TEST_P(IconImageTest, RimUsesWhiteSilverAndGreyWithAGreenTuftOnlyAtTheLargestSize)
{
    int white = 0, greens = 0;
    for (int y = 0; y < Size(); ++y) {
        for (int x = 0; x < Size(); ++x) {
            if (!IsRim(x, y)) continue;
            const Rgb c = image.colour.At(x, y);
            if (c == Rgb{255, 255, 255}) {
                ++white;
            } else if (c == Rgb{0, 128, 0} || c == Rgb{128, 128, 0}) {
                ++greens;
            } else {
                EXPECT_TRUE(IsNeutralGreyNear(c, 192) || IsNeutralGreyNear(c, 128))
                    << "rim pixel (" << x << ", " << y << ") is RGB(" << c.r << ", " << c.g << ", " << c.b << ")";
            }
        }
    }
    if (Size() == 16) {
        EXPECT_EQ(white, 0) << "the smallest image has no white";
    } else {
        EXPECT_GT(white, 0);
    }
    if (Size() == 48) {
        EXPECT_GE(greens, 2);
        EXPECT_LE(greens, 16) << "only a few green and olive pixels";
    } else {
        EXPECT_EQ(greens, 0);
    }
}

// Picture 5's pose: head to the left, so the ears at the top lie left of the middle, and the
// raised tail on the right, apart from the body: across the middle row from the right edge come
// tail, a gap, then body.
TEST_P(IconImageTest, ShowsTheCatFacingTheViewerWithTheTailOnTheRight)
{
    int topRow = -1, topColumnSum = 0, topCount = 0;
    for (int y = 0; y < Size() && topCount == 0; ++y) {
        for (int x = 0; x < Size(); ++x) {
            if (!IsCat(x, y)) continue;
            topRow = y;
            topColumnSum += x;
            ++topCount;
        }
    }
    ASSERT_GT(topCount, 0);
    EXPECT_LE(topRow, Size() / 8) << "the ears reach the top";
    EXPECT_LT(topColumnSum / topCount, Size() / 2) << "the ears should be left of the middle";

    const int y = Size() / 2;
    int runs = 0;
    bool inCat = false;
    for (int x = Size() - 1; x >= Size() / 2; --x) {
        if (IsCat(x, y) && !inCat) ++runs;
        inCat = IsCat(x, y);
    }
    EXPECT_GE(runs, 2) << "tail and body should be apart on the right of the middle row";
}

// What lets the cat read at 1:1 rather than as a black blob, at every size and so also in the
// title bar's 16 pixels: each ear a point of its own for at least two rows, and a light gap at
// least two pixels wide between body and tail, since a one-pixel line is lost at that size.
TEST_P(IconImageTest, EarsAndTailStandApartAtOneToOne)
{
    const auto catRuns = [this](int y) {
        std::vector<std::pair<int, int>> runs;  // first and last column of each
        for (int x = 0; x < Size(); ++x) {
            if (!IsCat(x, y)) continue;
            if (runs.empty() || runs.back().second != x - 1) runs.emplace_back(x, x);
            runs.back().second = x;
        }
        return runs;
    };
    int top = 0;
    while (top < Size() && catRuns(top).empty()) ++top;
    ASSERT_LT(top, Size());
    int earRows = 0;
    while (top + earRows < Size() && catRuns(top + earRows).size() >= 2) ++earRows;
    EXPECT_GE(earRows, 2) << "the ears part from row " << top << " for " << earRows << " row(s)";

    const auto middle = catRuns(Size() / 2);
    ASSERT_GE(middle.size(), 2u) << "body and tail across the middle row";
    const auto& tail = middle[middle.size() - 1];
    const auto& body = middle[middle.size() - 2];
    EXPECT_GE(tail.first - body.second - 1, 2) << "body ends at column " << body.second << ", tail starts at " << tail.first;
}

INSTANTIATE_TEST_SUITE_P(ThreeSizes, IconImageTest, testing::Range(0, 3),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(Entries.at(static_cast<std::size_t>(info.param)).size); });

}  // namespace
}  // namespace tamrivo::test
