// SPDX-License-Identifier: MIT
// The 24 committed cell pictures: their BMP layout and the colour rules every picture keeps.
#include "picture_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>

namespace tamrivo::test {
namespace {

// True when v is a 5-bit level widened to 8 bits by repeating its top bits below it, so that 0
// stays 0 and 31 becomes 31 * 8 + 7 = 255. For instance, 198 passes as q = 24 (192 + 6), while 197
// comes from no q.
constexpr bool On5BitGrid(int v)
{
    for (int q = 0; q < 32; ++q) {
        if (q * 8 + q / 4 == v) return true;
    }
    return false;
}

// The same widening for 6 bits: q = 48 gives 192 + 3 = 195 and q = 49 gives 199, so 196 to 198 are
// refused.
constexpr bool On6BitGrid(int v)
{
    for (int q = 0; q < 64; ++q) {
        if (q * 4 + q / 16 == v) return true;
    }
    return false;
}

std::string Show(const Rgb& c) { return "RGB(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")"; }

// Is c, within the 5-6-5 rounding, a mix of a and b?
bool IsBlendOf(const Rgb& c, const Rgb& a, const Rgb& b)
{
    // The spans may be negative. a and b must differ: with equal colours t is 0 / 0, not a number,
    // and each comparison below then fails.
    const int spanR = b.r - a.r, spanG = b.g - a.g, spanB = b.b - a.b;
    // t is the place of c along the line from a to b, found by projection: 0 at a, 1 at b. From
    // (198, 195, 198) to (90, 166, 0), the colour (148, 182, 99) gives 25379 / 51709, about 0.49.
    // The mix there is about (145, 181, 101), near enough in all three channels.
    const double t = static_cast<double>((c.r - a.r) * spanR + (c.g - a.g) * spanG + (c.b - a.b) * spanB) /
                     (spanR * spanR + spanG * spanG + spanB * spanB);
    if (t < 0 || t > 1) return false;
    // One 5-bit step of red and blue, and two 6-bit steps of green: what rounding twice can cost.
    const auto near = [t](int value, int from, int span, int step) { return std::abs(value - (from + t * span)) <= step; };
    return near(c.r, a.r, spanR, 8) && near(c.g, a.g, spanG, 4) && near(c.b, a.b, spanB, 8);
}

// The parameter is a pair: an index into PictureSizes, then the cell code 0 to 7.
class PictureFileTest : public testing::TestWithParam<std::tuple<int, int>> {
protected:
    const PictureSize& Size() const { return PictureSizes.at(static_cast<std::size_t>(std::get<0>(GetParam()))); }
    int Code() const { return std::get<1>(GetParam()); }
    Bytes FileBytes() const { return ReadBytes(PicturePath(Size().width, Code())); }
    Bitmap Picture() const { return ReadPicture(Size().width, Code()); }
};

TEST_P(PictureFileTest, HasTheUncompressedBottomUp24BitLayout)
{
    const Bytes b = FileBytes();
    const PictureSize& size = Size();
    // Stops here on a wrong size, because the reads below use fixed offsets and would run past the
    // end of a short file.
    ASSERT_EQ(b.size(), static_cast<std::size_t>(size.fileBytes));
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), b.size()) << "file size field";
    EXPECT_EQ(U32(b, 6), 0u) << "reserved";
    EXPECT_EQ(U32(b, 10), 54u) << "pixel data offset";
    EXPECT_EQ(U32(b, 14), 40u) << "information header size";
    EXPECT_EQ(I32(b, 18), size.width);
    EXPECT_EQ(I32(b, 22), size.height) << "positive height: rows stored bottom up";
    EXPECT_EQ(U16(b, 26), 1u) << "planes";
    EXPECT_EQ(U16(b, 28), 24u) << "bits per pixel";
    EXPECT_EQ(U32(b, 30), 0u) << "compression";
    // BMP rows are padded to a multiple of four bytes: 42 pixels take 126 bytes and are stored in
    // 128, while 28 pixels take 84 and need no padding.
    const std::uint32_t row = (3 * size.width + 3) / 4 * 4;
    // The format lets an uncompressed picture leave its image size at 0.
    EXPECT_TRUE(U32(b, 34) == 0 || U32(b, 34) == row * size.height) << "image size field " << U32(b, 34);
    for (std::size_t field = 38; field < 54; field += 4) EXPECT_EQ(U32(b, field), 0u) << "resolution or colour count at byte " << field;
    for (int y = 0; y < size.height; ++y) {
        for (std::uint32_t pad = 3 * size.width; pad < row; ++pad) {
            EXPECT_EQ(b[54 + y * row + pad], 0) << "padding of stored row " << y;
        }
    }
}

TEST_P(PictureFileTest, CornersAreTheSurroundNotTheWindowGrey)
{
    const Bitmap p = Picture();
    ASSERT_EQ(p.width, Size().width);
    ASSERT_EQ(p.height, Size().height);
    // The first pair is spelled out because a list of bare braces would have no type to deduce.
    for (const auto& [x, y] : {std::pair{0, 0}, {p.width - 1, 0}, {0, p.height - 1}, {p.width - 1, p.height - 1}}) {
        EXPECT_EQ(p.At(x, y), Surround) << "corner (" << x << ", " << y << ") is " << Show(p.At(x, y));
    }
}

TEST_P(PictureFileTest, CentrePixelShowsTheCellCode)
{
    const Bitmap p = Picture();
    ASSERT_EQ(p.width, Size().width);
    // Codes from 2 up are the cat's poses, whose drawing covers the centre in black.
    const Rgb expected = Code() == 0 ? FreeGreen : Code() == 1 ? BlockedGreen : Black;
    EXPECT_EQ(p.At(p.width / 2, p.height / 2), expected) << "centre is " << Show(p.At(p.width / 2, p.height / 2));
}

TEST_P(PictureFileTest, DiscTouchesTheMiddleOfEveryEdge)
{
    const Bitmap p = Picture();
    ASSERT_EQ(p.width, Size().width);
    // The cat stands on a free cell, so its pictures have the free disc behind it.
    const Rgb disc = Code() == 1 ? BlockedGreen : FreeGreen;
    for (const auto& [x, y] : {std::pair{p.width / 2, 0}, {p.width / 2, p.height - 1}, {0, p.height / 2}, {p.width - 1, p.height / 2}}) {
        const Rgb c = p.At(x, y);
        EXPECT_NE(c, Surround) << "edge middle (" << x << ", " << y << ")";
        // Pictures with a cat hold more colours than these two, so they only have to differ from
        // the surround.
        if (Code() <= 1) {
            EXPECT_TRUE(IsBlendOf(c, Surround, disc)) << "edge middle (" << x << ", " << y << ") is " << Show(c);
        }
    }
}

TEST_P(PictureFileTest, EveryChannelIsOnThe565Grid)
{
    const Bitmap p = Picture();
    // With no pixels the loops below would check nothing and the test would pass.
    ASSERT_FALSE(p.pixels.empty());
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.At(x, y);
            EXPECT_TRUE(On5BitGrid(c.r) && On6BitGrid(c.g) && On5BitGrid(c.b)) << Show(c) << " at (" << x << ", " << y << ")";
        }
    }
}

// The bare discs (codes 0 and 1): only surround, disc colour and blends of the two, the disc
// filling about three quarters of the picture.
class EmptyCellTest : public PictureFileTest {};

TEST_P(EmptyCellTest, IsAnAntiAliasedDisc)
{
    const Bitmap p = Picture();
    ASSERT_FALSE(p.pixels.empty());
    const Rgb disc = Code() == 1 ? BlockedGreen : FreeGreen;
    double covered = 0;
    int blends = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.At(x, y);
            ASSERT_TRUE(IsBlendOf(c, Surround, disc)) << Show(c) << " at (" << x << ", " << y << ")";
            // Adds the share of this pixel that the disc covers, read from green alone: with 195
            // outside and 166 inside, a green of 182 counts as 13 / 29, about 0.45.
            covered += static_cast<double>(Surround.g - c.g) / (Surround.g - disc.g);
            if (c != Surround && c != disc) ++blends;
        }
    }
    // An ellipse that touches all four edges of its rectangle covers pi / 4 of it, about 0.785,
    // whatever the two side lengths are.
    EXPECT_NEAR(covered / (p.width * p.height), 0.785, 0.03) << "share of the picture the disc covers";
    EXPECT_GT(blends, p.width) << "the rim should be anti-aliased";
}

// Names a case by width and code, such as 28_3 for index 0 and code 3. GoogleTest needs the names
// in a suite to be unique, so no two sizes may share a width.
std::string Name(const testing::TestParamInfo<std::tuple<int, int>>& info)
{
    return std::to_string(PictureSizes.at(static_cast<std::size_t>(std::get<0>(info.param))).width) + "_" +
           std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(AllPictures, PictureFileTest, testing::Combine(testing::Range(0, StoredSetCount), testing::Range(0, 8)), Name);
INSTANTIATE_TEST_SUITE_P(FreeAndBlocked, EmptyCellTest, testing::Combine(testing::Range(0, StoredSetCount), testing::Values(0, 1)), Name);

}  // namespace
}  // namespace tamrivo::test
