// SPDX-License-Identifier: MIT
// Boards that more than one test or benchmark plays on.
#pragma once

#include "rules/board.h"

namespace tamrivo::test {

// A corridor that winds from a single exit at the bottom right (row 10, column 11) up to the
// top left. Every second row of it runs right to left and every turn goes up, against the
// distance sweeps, which go down and left to right, so they extend the field there only a step
// at a time: the worst case for the smart cat.
CellArray WindingCorridor();

}  // namespace tamrivo::test
