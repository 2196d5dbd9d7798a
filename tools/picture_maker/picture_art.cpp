// SPDX-License-Identifier: MIT
// Renders the eight largest pictures by area coverage and reduces them to every stored set.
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

std::array<PictureSetImages, StoredSets.size()> MakeCellPictures()
{
    const std::vector<int> disc = DiscCoverage(DrawingWidth, DrawingHeight);
    PictureSetImages master;
    master[0] = Render(disc, {}, FreeGreen);
    master[1] = Render(disc, {}, BlockedGreen);
    for (std::size_t code = 2; code < PictureCount; ++code) master[code] = Render(disc, CatCoverage(static_cast<int>(code)), FreeGreen);

    std::array<PictureSetImages, StoredSets.size()> sets;
    for (std::size_t s = 0; s < StoredSets.size(); ++s) {
        const DeviceSize size = StoredSets[s];
        const bool isMaster = size == DeviceSize{DrawingWidth, DrawingHeight};
        for (std::size_t code = 0; code < PictureCount; ++code) {
            sets[s][code] = isMaster ? master[code] : ReduceByArea(master[code], size.width, size.height);
        }
    }
    return sets;
}

}  // namespace tamrivo::maker
