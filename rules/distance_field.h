// SPDX-License-Identifier: MIT
// The smart cat's map: how far each cell is from the nearest free border cell.
#pragma once

#include "board.h"

#include <array>
#include <cstddef>

namespace tamrivo {

inline constexpr Int16 ExitDistance = 1;       // a free border cell
inline constexpr Int16 UnreachableDistance = 98;
inline constexpr Int16 WallDistance = 99;      // a blocked cell

// 1 for a free border cell, 2..97 for a free inner cell that can reach one (1 plus the
// number of steps), 98 for a free inner cell that cannot, 99 for a blocked cell.
CellArray BuildDistanceField(const CellArray& board);

// The neighbours the smart cat may step to from `cat` by `distance` (a field built above): those
// of the least distance, as indices into Neighbours in walk order. The cat draws among them.
struct SmartSteps {
    std::array<std::size_t, Neighbours.size()> direction{};
    std::size_t count = 0;
};
SmartSteps SmartCatSteps(const CellArray& distance, int cat);

}  // namespace tamrivo
