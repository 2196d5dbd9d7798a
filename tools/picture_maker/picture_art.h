// SPDX-License-Identifier: MIT
// The cell pictures of every stored set: the disc, the cat laid over it, reduced from one master.
#pragma once

#include "assets/picture_table.h"
#include "rgb_image.h"

#include <array>

namespace tamrivo::maker {

inline constexpr Rgb Surround{198, 195, 198};
inline constexpr Rgb FreeGreen{90, 166, 0};
inline constexpr Rgb BlockedGreen{33, 48, 0};

using PictureSetImages = std::array<RgbImage, PictureCount>;

// The eight pictures of every stored set, in the order of StoredSets.
std::array<PictureSetImages, StoredSets.size()> MakeCellPictures();

}  // namespace tamrivo::maker
