// SPDX-License-Identifier: MIT
// The cat's silhouettes: three drawings in a 56 x 52 frame, and the six poses made from them.
#pragma once

#include "coverage.h"

#include <vector>

namespace tamrivo::maker {

// The drawings are made for the largest picture; their coordinates count in tenths of its pixels.
inline constexpr int DrawingWidth = 56;
inline constexpr int DrawingHeight = 52;
inline constexpr std::int64_t DrawingUnitsPerPixel = 10;

// The silhouette of the cat for cell code 2..7, in drawing units.
Drawing CatDrawing(int code);

// The drawing placed on a raster `scale` times the 56 x 52 frame.
Placement DrawingPlacement(int scale = 1);

// The cat's coverage of each pixel of a raster `scale` times the 56 x 52 frame, 0..256.
std::vector<int> CatCoverage(int code, int scale);

}  // namespace tamrivo::maker
