// SPDX-License-Identifier: MIT
// The board in the words a screen reader speaks: cells, the state of play and the whole board.
// Russian, whatever the desktop's language.
#pragma once

#include "rules/game_state.h"

#include <QString>

namespace tamrivo {

QString Place(int index);  // "ряд 6, место 7"
// The place and what the cell shows; a cat that has moved in this game also says where it came from.
QString CellName(int index, int code, bool catMoved);
QString PlayState(const GameState& state);  // where the cat is, or how the game ended
QString WholeBoard(const GameState& state, bool introduce);  // row by row, what is not free
// What became blocked since `before`, and where the cat is now.
QString BoardChanges(const CellArray& before, const GameState& state);

// Counted words: "1 ход", "3 хода", "5 ходов".
QString Counted(int count, const char* one, const char* few, const char* many);

}  // namespace tamrivo
