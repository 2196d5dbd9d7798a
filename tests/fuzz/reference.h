// SPDX-License-Identifier: MIT
// What the rules should do, worked out again from rows and columns, without the rules' tables.
#pragma once

#include "rules/board.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tamrivo::fuzz {

// A neighbour of a cell: its index (0 when it would lie off the board) and the pose the cat
// takes when it steps there.
struct Neighbour {
    int cell;
    Int16 pose;
};

// The six neighbours in the cat's walk order: left, right, up-left, up-right, down-left,
// down-right.
std::array<Neighbour, 6> NeighboursOf(int cell);

bool OnBorderRing(int cell);

// For every cell, the number of steps through cells that are not blocked to the nearest free
// border cell: 0 on a free border cell, Unreachable where there is no such route or the cell
// is blocked.
inline constexpr int Unreachable = 1 << 20;
std::array<int, CellCount + 1> StepsToFreeBorder(const CellArray& board);

// The cell the random cat must take with draw v, on the board after the player's block.
Neighbour RandomTarget(const CellArray& board, int cat, std::uint32_t v);

// The cell the smart cat must take with draw v: the v-ranked of the neighbours that are closest
// to a free border cell (or of all free neighbours when none can reach one).
Neighbour SmartTarget(const CellArray& board, int cat, std::uint32_t v);

// The board a new game must leave after drawing `draws`, or false when the draws do not make
// up exactly one scatter (too few, or some left over).
bool ReplayNewGame(const std::vector<std::uint32_t>& draws, CellArray& board);

}  // namespace tamrivo::fuzz
