// SPDX-License-Identifier: MIT
// Renders the cell pictures by area coverage on a master raster and reduces them to every stored set.
#include "picture_art.h"

#include "cat_drawings.h"
#include "coverage.h"

#include <cstdint>
#include <vector>

namespace tamrivo::maker {

namespace {

constexpr int Full = SamplesPerPixelSquared;

// The sets up to the drawing's own frame come from a master at that frame, as they always
// have; the denser sets come from one master as large as the largest of them.
constexpr int DenseMasterScale = StoredSets.back().width / DrawingWidth;
static_assert(StoredSets.back() == DeviceSize{DrawingWidth * DenseMasterScale, DrawingHeight * DenseMasterScale},
              "the largest stored set is a whole multiple of the drawing's frame");

constexpr int MasterScaleFor(DeviceSize set) { return set.width <= DrawingWidth ? 1 : DenseMasterScale; }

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
RgbImage Render(int width, int height, const std::vector<int>& disc, const std::vector<int>& cat, Rgb discColour)
{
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

// The eight pictures drawn at `scale` times the drawing's frame.
PictureSetImages Master(int scale)
{
    const int width = DrawingWidth * scale;
    const int height = DrawingHeight * scale;
    const std::vector<int> disc = DiscCoverage(width, height);
    PictureSetImages master;
    master[0] = Render(width, height, disc, {}, FreeGreen);
    master[1] = Render(width, height, disc, {}, BlockedGreen);
    for (std::size_t code = 2; code < PictureCount; ++code) {
        master[code] = Render(width, height, disc, CatCoverage(static_cast<int>(code), scale), FreeGreen);
    }
    return master;
}

}  // namespace

std::array<PictureSetImages, StoredSets.size()> MakeCellPictures()
{
    const PictureSetImages frameMaster = Master(1);
    const PictureSetImages denseMaster = Master(DenseMasterScale);

    std::array<PictureSetImages, StoredSets.size()> sets;
    for (std::size_t s = 0; s < StoredSets.size(); ++s) {
        const DeviceSize size = StoredSets[s];
        const PictureSetImages& master = MasterScaleFor(size) == 1 ? frameMaster : denseMaster;
        for (std::size_t code = 0; code < PictureCount; ++code) {
            const RgbImage& drawn = master[code];
            const bool isMaster = drawn.width == size.width && drawn.height == size.height;
            sets[s][code] = isMaster ? drawn : ReduceByArea(drawn, size.width, size.height);
        }
    }
    return sets;
}

}  // namespace tamrivo::maker
