// SPDX-License-Identifier: MIT
// The file name of each cell picture, by cell code: the picture maker writes them under these
// names and the program reads them back by the same ones. Standard library only.
#pragma once

#include <array>

namespace tamrivo {

inline constexpr std::array<const char*, 8> PictureNames{
    "0-free", "1-blocked", "2-cat-up-right", "3-cat-right", "4-cat-down-right", "5-cat-down-left", "6-cat-left", "7-cat-up-left",
};

}  // namespace tamrivo
