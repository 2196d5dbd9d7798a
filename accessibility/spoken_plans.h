// SPDX-License-Identifier: MIT
// What a listener asks for to plan a move: the cat's surroundings, its next step and its ways
// out, in Russian.
#pragma once

#include "rules/game_state.h"

#include <QString>

namespace tamrivo {

// The cat's place, its six neighbours by side, row and place, and how many moves take it to the edge.
QString CatSurroundings(const GameState& state);
// Where the smart cat steps next, by the smart cat's own rule; a random cat is said to go at random.
QString CatNextStep(const GameState& state);
// How many free edge cells the cat can reach, the nearest of them and how many routes are that short.
QString WaysOut(const GameState& state);

}  // namespace tamrivo
