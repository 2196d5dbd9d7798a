// SPDX-License-Identifier: MIT
// The two ways the cat picks its next cell.
#include "distance_field.h"
#include "game_state.h"

#include <cassert>

namespace tamrivo {

namespace {

// Both movers need an inner cat cell, so that every neighbour lies on the board.
[[maybe_unused]] bool CatCanMove(const GameState& state)
{
    return IsCellIndex(state.CatCell) && !IsBorderCell(state.CatCell);
}

}  // namespace

void GameRules::MoveCatRandom()
{
    assert(CatCanMove(state_) && state_.FreeNeighbours > 0);
    CellArray& Board = state_.Board;
    const int cat = state_.CatCell;
    const int row = RowOf(cat);

    const int k = Draw(random_, state_.FreeNeighbours, 1);
    Board[cat] = Free;
    int j = 0;
    for (const NeighbourStep& step : Neighbours) {
        if (Board[cat + step.Delta(row)] == Free && ++j == k) {
            MoveCatTo(step);
            return;
        }
    }
}

void GameRules::MoveCatSmart()
{
    assert(CatCanMove(state_));
    const SmartSteps steps = SmartCatSteps(BuildDistanceField(state_.Board), state_.CatCell);
    assert(steps.count > 0);

    state_.Board[state_.CatCell] = Free;
    const int k = Draw(random_, static_cast<int>(steps.count), 1);
    MoveCatTo(Neighbours[steps.direction[static_cast<std::size_t>(k - 1)]]);
}

// The cat steps one cell in the step's direction and faces the way it moved.
void GameRules::MoveCatTo(const NeighbourStep& step)
{
    state_.CatCell = static_cast<Int16>(state_.CatCell + step.Delta(RowOf(state_.CatCell)));
    state_.Board[state_.CatCell] = step.code;
}

}  // namespace tamrivo
