// SPDX-License-Identifier: MIT
// The cat's ways out, counted the way a player plans: which free edge cells it can reach, how
// many moves the nearest take, and how many routes are that short.
#pragma once

#include "rules/board.h"

namespace tamrivo {

struct EscapeRoutes {
    int reachableEdgeCells = 0;  // free edge cells the cat can walk to without crossing the edge
    int movesToNearest = 0;      // its moves to stand on the nearest of them; 0 when there is none
    int nearestEdgeCells = 0;    // how many edge cells are that near
    long long shortestRoutes = 0;  // how many different routes of that length lead to them
};

// `cat` is the cat's cell on `board`; a cat on the edge has no way out left to count.
EscapeRoutes CountEscapeRoutes(const CellArray& board, int cat);

}  // namespace tamrivo
