// SPDX-License-Identifier: MIT
// The 24 cell pictures: the disc, the cat laid over it, and the two reduced sizes.
#pragma once

#include "rgb_image.h"

#include <array>

namespace tamrivo::maker {

inline constexpr Rgb Surround{198, 195, 198};
inline constexpr Rgb FreeGreen{90, 166, 0};
inline constexpr Rgb BlockedGreen{33, 48, 0};

inline constexpr int CodeCount = 8;

// The three sizes, largest first: everything is drawn at 56 x 52 and reduced by num/den.
struct PictureSize {
    int width;
    int height;
    int num;
    int den;
};
inline constexpr std::array<PictureSize, 3> PictureSizes{{{56, 52, 1, 1}, {42, 39, 3, 4}, {28, 26, 1, 2}}};

using PictureSetImages = std::array<RgbImage, CodeCount>;

// Picture `code` of every size, in the order of PictureSizes.
std::array<PictureSetImages, 3> MakeCellPictures();

}  // namespace tamrivo::maker
