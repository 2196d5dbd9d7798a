// SPDX-License-Identifier: MIT
// Renders the eight 56 x 52 pictures by area coverage and reduces them to the smaller sizes.
#include "picture_art.h"

#include "cat_drawings.h"
#include "coverage.h"

#include <cstdint>
#include <vector>

namespace tamrivo::maker {

namespace {

constexpr int Full = SamplesPerPixelSquared;

// Channels are carried in 1/256 steps until the very end, so the blends round only once.
std::int64_t Blend(int outside, int inside, int coverage) { return outside * (Full - coverage) + inside * coverage; }

std::uint8_t Channel(std::int64_t value, std::int64_t scale) { return static_cast<std::uint8_t>((value + scale / 2) / scale); }

std::vector<int> DiscCoverage(int width, int height)
{
    SampleMask mask(width, height);
    const std::int64_t w = width * UnitsPerPixel;
    const std::int64_t h = height * UnitsPerPixel;
    mask.Paint(Shape{Op::Add, Ellipse{{w / 2, h / 2}, w / 2, h / 2}});
    return mask.PixelCoverage();
}

// A disc of `disc` colour, darkened towards black wherever the cat covers it (cat may be empty).
RgbImage Render(const std::vector<int>& disc, const std::vector<int>& cat, Rgb discColour)
{
    const int width = DrawingWidth;
    const int height = DrawingHeight;
    RgbImage image(width, height, Surround);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const int d = disc[i];
        const int c = cat.empty() ? 0 : cat[i];
        const std::int64_t scale = std::int64_t{Full} * Full;
        image.pixels[i] = SnapTo565({Channel(Blend(Surround.r, discColour.r, d) * (Full - c), scale),
                                     Channel(Blend(Surround.g, discColour.g, d) * (Full - c), scale),
                                     Channel(Blend(Surround.b, discColour.b, d) * (Full - c), scale)});
    }
    return image;
}

}  // namespace

std::array<PictureSetImages, 3> MakeCellPictures()
{
    const std::vector<int> disc = DiscCoverage(DrawingWidth, DrawingHeight);
    std::vector<RgbImage> largest;
    largest.push_back(Render(disc, {}, FreeGreen));
    largest.push_back(Render(disc, {}, BlockedGreen));
    for (int code = 2; code < CodeCount; ++code) largest.push_back(Render(disc, CatCoverage(code), FreeGreen));

    std::array<PictureSetImages, 3> sets;
    for (std::size_t s = 0; s < PictureSizes.size(); ++s) {
        for (int code = 0; code < CodeCount; ++code) {
            sets[s][code] = s == 0 ? largest[code] : ReduceByArea(largest[code], PictureSizes[s].num, PictureSizes[s].den);
        }
    }
    return sets;
}

}  // namespace tamrivo::maker
