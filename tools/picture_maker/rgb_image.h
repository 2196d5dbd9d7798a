// SPDX-License-Identifier: MIT
// A plain 24-bit picture, its reduction by area averaging and the 5-6-5 colour grid.
#pragma once

#include <cstdint>
#include <vector>

namespace tamrivo::maker {

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top left

    RgbImage() = default;
    RgbImage(int w, int h, Rgb fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The nearest colour of 5 bits red, 6 green, 5 blue, widened back to 8 bits by repeating the top bits.
Rgb SnapTo565(Rgb colour);

// The picture reduced to width x height, each new pixel the area mean of what it covers.
RgbImage ReduceByArea(const RgbImage& image, int width, int height);

}  // namespace tamrivo::maker
