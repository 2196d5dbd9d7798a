// SPDX-License-Identifier: MIT
// The board as a screen reader meets it: a table of 11 rows of 11 cells, each named by its row,
// its place in the row and what it shows, and pressed like a click. The interfaces read the
// game and the cursor from the board view and keep nothing of their own.
#pragma once

class QWidget;

namespace tamrivo {

// Gives the board views and cells under `window` the interfaces below, and tells a screen
// reader of their changes. Each change costs nothing while no screen reader (or other assistive
// tool) is listening.
void AttachBoardAccessibility(QWidget& window);

}  // namespace tamrivo
