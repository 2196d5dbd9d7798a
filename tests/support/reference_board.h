// SPDX-License-Identifier: MIT
// An independent model of the board for the tests: neighbours and the ring from rows and
// columns, without the rules' tables, and shortest free routes to the edge by breadth-first search.
#pragma once

#include "rules/board.h"

#include <array>
#include <climits>

namespace tamrivo::test {

// A neighbour of a cell: its index (0 when it would lie off the board) and the cat's code after
// stepping there.
struct Step {
    int cell;
    CellCode pose;
};

// The six neighbours in the cat's walk order: left, right, up-left, up-right, down-left, down-right.
std::array<Step, 6> NeighboursOf(int cell);

bool OnRing(int cell);

// Whether b is one of the (up to six) cells next to a.
bool AreNeighbours(int a, int b);

inline constexpr int NoRoute = INT_MAX;

// Per cell, indexed by cell index.
using CellNumbers = std::array<int, CellCount + 1>;

// For every cell, the least number of steps through cells that are not blocked to a free ring
// cell (0 on a free ring cell); NoRoute for blocked cells, for cells with no such route, and
// for `wall` (0: none), which is treated as blocked.
CellNumbers StepsToEdge(const CellArray& board, int wall = 0);

// What the smart cat's distance field should hold, derived from the search above.
CellNumbers ExpectedField(const CellArray& board);

}  // namespace tamrivo::test
