// SPDX-License-Identifier: MIT
// The window icon: the cat of picture 5 in black with a light rim, at 16, 32 and 48 pixels.
#pragma once

#include "file_writers.h"

#include <vector>

namespace tamrivo::maker {

inline constexpr int IconSizes[] = {16, 32, 48};

// One image per entry of IconSizes, in that order.
std::vector<IconImage> MakeIconImages();

}  // namespace tamrivo::maker
