// SPDX-License-Identifier: MIT
// What the cat and a new game must do with the fuzzer's draws, worked out from the tests' own
// board model instead of the rules' tables.
#pragma once

#include "rules/board.h"
#include "tests/support/reference_board.h"

#include <cstdint>
#include <vector>

namespace tamrivo::fuzz {

using test::Step;

// The cell the random cat must take with draw v, on the board after the player's block.
Step RandomTarget(const CellArray& board, int cat, std::uint32_t v);

// The cell the smart cat must take with draw v: the v-ranked of the neighbours that are closest
// to a free border cell (or of all free neighbours when none can reach one).
Step SmartTarget(const CellArray& board, int cat, std::uint32_t v);

// The board a new game must leave after drawing `draws`, or false when the draws do not make
// up exactly one scatter (too few, or some left over).
bool ReplayNewGame(const std::vector<std::uint32_t>& draws, CellArray& board);

}  // namespace tamrivo::fuzz
