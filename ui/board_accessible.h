// SPDX-License-Identifier: MIT
// The board as a screen reader meets it: a table of 11 rows of 11 cells, each named by its row,
// its place in the row and what it shows, and pressed like a click. The interfaces read the
// game and the cursor from the board view and keep nothing of their own.
#pragma once

namespace tamrivo {

class BoardView;
class CellWidget;

// Gives every board view and cell widget the interfaces below; calling it again changes nothing.
void InstallBoardAccessibility();

// What a screen reader is told, by the view, when it changes. Each costs nothing while no
// screen reader (or other assistive tool) is listening.
void TellNameChanged(CellWidget& cell);    // the cell shows another picture
void TellPlayChanged(BoardView& board);    // the turn is over: the cat moved, escaped or was caught
void TellFocusMoved(BoardView& board);     // the cursor moved, appeared or went away

}  // namespace tamrivo
