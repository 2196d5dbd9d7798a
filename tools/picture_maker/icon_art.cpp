// SPDX-License-Identifier: MIT
// Draws the icon from the silhouette of picture 5: black cat, light rim, see-through beyond.
#include "icon_art.h"

#include "cat_drawings.h"
#include "coverage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace tamrivo::maker {

namespace {

constexpr int IconCode = 5;  // the pose a new game starts with
constexpr Rgb Black{0, 0, 0};
constexpr Rgb Grey{128, 128, 128};
constexpr Rgb Silver{192, 192, 192};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Green{0, 128, 0};
constexpr Rgb Olive{128, 128, 0};

// At 16 pixels an outline drawn to scale fills the gap between body and tail and rounds the ears
// away, so that size is set pixel by pixel: two pointed ears over a head left of the middle, a
// neck a pixel in on each side, the paws parted by a notch, and the raised tail two rim columns
// clear of the body, hooked over at its top. '#' is the cat, 's' the silver rim, 'g' the grey
// where the cat's edge steps diagonally, '.' see-through. No white: at this size it glares.
constexpr int HintedSize = 16;
constexpr std::array<std::string_view, HintedSize> Hinted16{{
    "...s...s........",
    "..s#s.s#s.......",
    "..s##s##s.......",
    "..s#####s.sss...",
    "..s#####ss###s..",
    "..s#####ss#s#s..",
    "...g###g..s##s..",
    "..sg####gss##s..",
    "..s######ss##s..",
    "..s######ss##s..",
    "..s######ss##s..",
    "..s######ss##s..",
    "..s##########s..",
    "..s##s######gs..",
    "...sssssssss....",
    "................",
}};
constexpr bool IsWellFormed(const std::array<std::string_view, HintedSize>& rows)
{
    for (std::string_view row : rows) {
        if (row.size() != HintedSize || row.find_first_not_of(".#sg") != std::string_view::npos) return false;
    }
    return true;
}
static_assert(IsWellFormed(Hinted16), "every row is 16 pixels of . # s g");

// The larger sizes are drawn from the outline. Per size: the cat's height in half pixels and the
// rim's width in samples.
struct IconLayout {
    int size;
    int catHalfPixels;
    int rimSamples;
};
constexpr std::array<IconLayout, 2> Layouts{{{32, 56, 24}, {48, 86, 24}}};
// From what share of a pixel the cat makes it black.
constexpr int BlackFrom = 160;

struct Box {
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = -1;
    int bottom = -1;
};

Box SampleBox(const SampleMask& mask)
{
    Box box;
    for (int y = 0; y < mask.Height() * SamplesPerPixel; ++y) {
        for (int x = 0; x < mask.Width() * SamplesPerPixel; ++x) {
            if (!mask.At(x, y)) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// Centres the cat's bounding box in the icon and scales its height to the layout's.
Placement IconPlacement(const IconLayout& layout)
{
    SampleMask large(DrawingWidth, DrawingHeight);
    large.Paint(CatDrawing(IconCode), DrawingPlacement());
    const Box box = SampleBox(large);
    // The box in drawing units: a sample j spans raster units [2j, 2j+2), raster = drawing * 32 / 10.
    const std::int64_t toDrawingNum = DrawingUnitsPerPixel;
    const std::int64_t toDrawingDen = UnitsPerPixel;
    const std::int64_t centreX = DivRound((box.left + box.right + 1) * toDrawingNum, toDrawingDen);
    const std::int64_t centreY = DivRound((box.top + box.bottom + 1) * toDrawingNum, toDrawingDen);
    const std::int64_t heightDrawing = DivRound(2 * (box.bottom - box.top + 1) * toDrawingNum, toDrawingDen);
    const std::int64_t iconCentre = layout.size * UnitsPerPixel / 2;
    return Placement{layout.catHalfPixels * UnitsPerPixel, 2 * heightDrawing, {centreX, centreY}, {iconCentre, iconCentre}};
}

// Samples within `radius` samples of an inside sample, by nearest-in-row distances and a column search.
SampleMask Dilated(const SampleMask& mask, int radius)
{
    const int w = mask.Width() * SamplesPerPixel;
    const int h = mask.Height() * SamplesPerPixel;
    const int far = w + h + radius + 1;
    std::vector<int> rowDistance(static_cast<std::size_t>(w) * h, far);
    for (int y = 0; y < h; ++y) {
        int last = -far;
        for (int x = 0; x < w; ++x) {
            if (mask.At(x, y)) last = x;
            rowDistance[static_cast<std::size_t>(y) * w + x] = x - last;
        }
        last = 2 * far;
        for (int x = w - 1; x >= 0; --x) {
            if (mask.At(x, y)) last = x;
            int& d = rowDistance[static_cast<std::size_t>(y) * w + x];
            d = std::min(d, last - x);
        }
    }
    SampleMask grown(mask.Width(), mask.Height());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool near = false;
            for (int dy = -radius; dy <= radius && !near; ++dy) {
                const int row = y + dy;
                if (row < 0 || row >= h) continue;
                const int dx = rowDistance[static_cast<std::size_t>(row) * w + x];
                near = dx <= radius && dx * dx + dy * dy <= radius * radius;
            }
            grown.Set(x, y, near);
        }
    }
    return grown;
}

// The rim is white darkened by how much of the pixel the cat covers, put on the nearest of the
// few greys an icon palette of this kind uses.
Rgb RimColour(int catCoverage)
{
    if (catCoverage >= BlackFrom) return Black;
    const int value = White.r * (SamplesPerPixelSquared - catCoverage) / SamplesPerPixelSquared;
    Rgb best = Grey;
    for (const Rgb& c : {Silver, White}) {
        if (std::abs(c.r - value) < std::abs(best.r - value)) best = c;
    }
    return best;
}

IconImage HandDrawn(const std::array<std::string_view, HintedSize>& rows)
{
    IconImage icon{RgbImage(HintedSize, HintedSize, Black), std::vector<bool>(HintedSize * HintedSize, false)};
    for (int y = 0; y < HintedSize; ++y) {
        for (int x = 0; x < HintedSize; ++x) {
            const char pixel = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            icon.transparent[static_cast<std::size_t>(y * HintedSize + x)] = pixel == '.';
            icon.colour.At(x, y) = pixel == 's' ? Silver : pixel == 'g' ? Grey : Black;
        }
    }
    return icon;
}

IconImage Draw(const IconLayout& layout)
{
    SampleMask cat(layout.size, layout.size);
    cat.Paint(CatDrawing(IconCode), IconPlacement(layout));
    const std::vector<int> catCoverage = cat.PixelCoverage();
    const std::vector<int> rimCoverage = Dilated(cat, layout.rimSamples).PixelCoverage();

    IconImage icon{RgbImage(layout.size, layout.size, Black), std::vector<bool>(catCoverage.size(), true)};
    for (std::size_t i = 0; i < catCoverage.size(); ++i) {
        if (rimCoverage[i] < SamplesPerPixelSquared / 2) continue;
        icon.transparent[i] = false;
        icon.colour.pixels[i] = RimColour(catCoverage[i]);
    }
    // However thin the rim came out, the cat never touches a see-through pixel directly.
    const int w = layout.size;
    std::vector<std::size_t> edging;
    for (std::size_t i = 0; i < catCoverage.size(); ++i) {
        if (!icon.transparent[i]) continue;
        const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
        const auto black = [&](int nx, int ny) {
            return nx >= 0 && ny >= 0 && nx < w && ny < w && !icon.transparent[static_cast<std::size_t>(ny) * w + nx] &&
                   icon.colour.At(nx, ny) == Black;
        };
        if (black(x - 1, y) || black(x + 1, y) || black(x, y - 1) || black(x, y + 1)) edging.push_back(i);
    }
    for (std::size_t i : edging) {
        icon.transparent[i] = false;
        icon.colour.pixels[i] = RimColour(catCoverage[i]);
    }
    // At the largest size there is room for a tuft of the board's green under the front paws.
    if (layout.size == 48) {
        int bottom = 0;
        for (int y = 0; y < w; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!icon.transparent[static_cast<std::size_t>(y) * w + x]) bottom = y;
            }
        }
        int tuft = 0;
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(bottom) * w + x;
            bool pawAbove = false;
            for (int up = 1; up <= 3; ++up) pawAbove = pawAbove || catCoverage[i - static_cast<std::size_t>(up * w)] >= SamplesPerPixelSquared / 2;
            if (icon.transparent[i] || !pawAbove) continue;
            icon.colour.pixels[i] = (tuft++ % 2 == 0) ? Green : Olive;
        }
    }
    return icon;
}

}  // namespace

std::vector<IconImage> MakeIconImages()
{
    std::vector<IconImage> images{HandDrawn(Hinted16)};
    for (const IconLayout& layout : Layouts) images.push_back(Draw(layout));
    return images;
}

}  // namespace tamrivo::maker
