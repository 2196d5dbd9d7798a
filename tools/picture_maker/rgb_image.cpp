// SPDX-License-Identifier: MIT
// Area-averaging reduction and the 5-6-5 grid.
#include "rgb_image.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <numeric>

namespace tamrivo::maker {

namespace {

constexpr int Widen5(int v) { return v * 8 + v / 4; }
constexpr int Widen6(int v) { return v * 4 + v / 16; }

template <int Bits, int (*Widen)(int)>
std::uint8_t Nearest(int value)
{
    int best = 0;
    for (int v = 1; v < (1 << Bits); ++v) {
        if (std::abs(Widen(v) - value) < std::abs(Widen(best) - value)) best = v;
    }
    return static_cast<std::uint8_t>(Widen(best));
}

// One axis of a reduction from `from` pixels to `to`: in units of 1/(from·to) of the source,
// source pixel j spans [j·to, (j+1)·to) and target pixel i spans [i·from, (i+1)·from).
// Both are divided by their common factor so the weights stay small.
struct Axis {
    int to;
    int from;

    Axis(int fromPixels, int toPixels) : to(toPixels / std::gcd(fromPixels, toPixels)), from(fromPixels / std::gcd(fromPixels, toPixels)) {}
    int FirstSource(int i) const { return i * from / to; }
    bool Covers(int i, int j) const { return j * to < (i + 1) * from; }
    // How much of source pixel j lies in target pixel i.
    int Overlap(int i, int j) const
    {
        const int low = std::max(i * from, j * to);
        const int high = std::min((i + 1) * from, (j + 1) * to);
        return high > low ? high - low : 0;
    }
};

}  // namespace

Rgb SnapTo565(Rgb colour)
{
    return {Nearest<5, Widen5>(colour.r), Nearest<6, Widen6>(colour.g), Nearest<5, Widen5>(colour.b)};
}

RgbImage ReduceByArea(const RgbImage& image, int width, int height)
{
    assert(width <= image.width && height <= image.height);
    const Axis across(image.width, width);
    const Axis down(image.height, height);
    RgbImage reduced(width, height, Rgb{0, 0, 0});
    const int total = across.from * down.from;
    for (int y = 0; y < reduced.height; ++y) {
        for (int x = 0; x < reduced.width; ++x) {
            int r = 0, g = 0, b = 0;
            for (int sy = down.FirstSource(y); sy < image.height && down.Covers(y, sy); ++sy) {
                const int wy = down.Overlap(y, sy);
                for (int sx = across.FirstSource(x); sx < image.width && across.Covers(x, sx); ++sx) {
                    const int w = wy * across.Overlap(x, sx);
                    const Rgb& p = image.At(sx, sy);
                    r += w * p.r;
                    g += w * p.g;
                    b += w * p.b;
                }
            }
            reduced.At(x, y) = SnapTo565({static_cast<std::uint8_t>((r + total / 2) / total),
                                          static_cast<std::uint8_t>((g + total / 2) / total),
                                          static_cast<std::uint8_t>((b + total / 2) / total)});
        }
    }
    return reduced;
}

}  // namespace tamrivo::maker
