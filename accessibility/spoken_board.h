// SPDX-License-Identifier: MIT
// The board in the words a screen reader speaks: cells, the state of play, the cat's
// surroundings and the whole board. Russian, whatever the desktop's language.
#pragma once

#include "rules/game_state.h"

#include <QString>

namespace tamrivo {

QString Place(int index);                        // "ряд 6, место 7"
QString CellName(int index, int code);           // the place and what the cell shows
QString PlayState(const GameState& state);       // where the cat is, or how the game ended
QString CatSurroundings(const GameState& state); // the cat's place, edge, neighbours and way out
QString WholeBoard(const GameState& state);      // row by row, what is not free

}  // namespace tamrivo
