// SPDX-License-Identifier: MIT
// The game state and the rules that act on it: new game, turn, and the two cat movers.
#pragma once

#include "board.h"
#include "random_source.h"

#include <functional>

namespace tamrivo {

inline constexpr Int16 RandomCat = 0;
inline constexpr Int16 SmartCat = 1;

// Everything the main window keeps between events. All fields start at 0.
struct GameState {
    Int16 CellWidth = 0;
    Int16 CellHeight = 0;
    CellArray Shown{};     // what each cell widget shows now; owned by the board view
    CellArray Board{};     // what each cell is
    Int16 CatMode = 0;     // RandomCat or SmartCat
    Int16 CatCell = 0;     // the cat's cell; 0 while no game is in progress
    Int16 FreeNeighbours = 0;
};

// The rules act on one game state. They take their random values from `random` and call
// `RefreshBoard` after every change of the board, so that the view can catch up.
class GameRules {
public:
    GameRules(GameState& state, RandomSource& random, std::function<void()> RefreshBoard);

    void NewGame();

    // One turn: the player clicked cell `Index`.
    void imgMap_Click(int Index);

    void CheckEscape(Int16& Escaped);
    void CountFreeNeighbours();
    void MoveCatRandom();
    void MoveCatSmart();

private:
    void MoveCatTo(const NeighbourStep& step);

    GameState& state_;
    RandomSource& random_;
    std::function<void()> RefreshBoard_;
};

}  // namespace tamrivo
