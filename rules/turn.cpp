// SPDX-License-Identifier: MIT
// One turn: the player's block, then escape, capture or the cat's move.
#include "game_state.h"

namespace tamrivo {

void GameRules::imgMap_Click(int Index)
{
    // The window only sends 1..121, but anything else must not write outside the board.
    if (!IsCellIndex(Index)) return;

    if (state_.CatCell == 0) {
        NewGame();  // a click after the game's end only starts the next one
        return;
    }
    if (state_.Shown[Index] != Free) return;

    state_.Board[Index] = Blocked;
    Int16 Escaped = 0;
    CheckEscape(Escaped);
    if (Escaped != 1) {
        CountFreeNeighbours();
        if (state_.FreeNeighbours != 0) {
            // Read every turn, so a change of behaviour applies from the next move on.
            if (state_.CatMode == SmartCat) {
                MoveCatSmart();
            } else if (state_.CatMode == RandomCat) {
                MoveCatRandom();
            }
        }
    }
    RefreshBoard_();
}

// The escape is decided before the count, so a cat on the ring escapes even when the
// player's block has just taken its last free neighbour.
void GameRules::CheckEscape(Int16& Escaped)
{
    if (state_.CatCell == 0) {
        Escaped = 0;
        return;
    }
    if (IsBorderCell(state_.CatCell)) {
        state_.Board[state_.CatCell] = Free;
        state_.CatCell = 0;
    }
    Escaped = state_.CatCell == 0 ? 1 : 0;
}

void GameRules::CountFreeNeighbours()
{
    const int cat = state_.CatCell;
    if (cat == 0) return;

    const int row = RowOf(cat);
    Int16 count = 0;
    for (const NeighbourStep& step : Neighbours) {
        if (state_.Board[cat + step.Delta(row)] == Free) ++count;
    }
    if (count == 0) state_.CatCell = 0;  // caught: its picture stays where it was walled in
    state_.FreeNeighbours = count;
}

}  // namespace tamrivo
