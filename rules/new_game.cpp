// SPDX-License-Identifier: MIT
#include "game_state.h"

#include <cassert>
#include <utility>

namespace tamrivo {

GameRules::GameRules(GameState& state, RandomSource& random, std::function<void()> RefreshBoard)
    : state_(state), random_(random), RefreshBoard_(std::move(RefreshBoard))
{
    assert(RefreshBoard_);
}

void GameRules::NewGame()
{
    CellArray& Board = state_.Board;
    Board.Fill(Free);

    // 3..14 distinct blocked cells, never the centre; a hit on either is drawn again.
    int toBlock = Draw(random_, 12, 3);
    while (toBlock > 0) {
        const int cell = Draw(random_, CellCount, 1);
        if (Board[cell] == Free && cell != CentreCell) {
            Board[cell] = Blocked;
            --toBlock;
        }
    }

    Board[CentreCell] = CatDownLeft;
    state_.CatCell = CentreCell;
    RefreshBoard_();
}

}  // namespace tamrivo
