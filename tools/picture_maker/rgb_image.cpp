// SPDX-License-Identifier: MIT
// Area-averaging reduction and the 5-6-5 grid.
#include "rgb_image.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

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

// How much of source cell j (spanning [j*num, (j+1)*num)) lies in target cell i (spanning [i*den, (i+1)*den)).
int Overlap(int i, int j, int num, int den)
{
    const int low = std::max(i * den, j * num);
    const int high = std::min((i + 1) * den, (j + 1) * num);
    return high > low ? high - low : 0;
}

}  // namespace

Rgb SnapTo565(Rgb colour)
{
    return {Nearest<5, Widen5>(colour.r), Nearest<6, Widen6>(colour.g), Nearest<5, Widen5>(colour.b)};
}

RgbImage ReduceByArea(const RgbImage& image, int num, int den)
{
    assert(image.width * num % den == 0 && image.height * num % den == 0);
    RgbImage reduced(image.width * num / den, image.height * num / den, Rgb{0, 0, 0});
    const int total = den * den;
    for (int y = 0; y < reduced.height; ++y) {
        for (int x = 0; x < reduced.width; ++x) {
            int r = 0, g = 0, b = 0;
            for (int sy = y * den / num; sy < image.height && sy * num < (y + 1) * den; ++sy) {
                const int wy = Overlap(y, sy, num, den);
                for (int sx = x * den / num; sx < image.width && sx * num < (x + 1) * den; ++sx) {
                    const int w = wy * Overlap(x, sx, num, den);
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
