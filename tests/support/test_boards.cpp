// SPDX-License-Identifier: MIT
#include "test_boards.h"

namespace tamrivo::test {

// Blocks the whole board, then carves free even rows and the single cells that link them.
CellArray WindingCorridor()
{
    CellArray board;
    board.Fill(Blocked);
    for (int row = 2; row <= 10; row += 2) {
        for (int column = 2; column <= 10; ++column) board[CellIndex(row, column)] = Free;
    }
    // Rows 3 and 7 open at column 10, rows 5 and 9 at column 2.
    for (int row = 3; row <= 9; row += 2) board[CellIndex(row, (row / 2) % 2 == 0 ? 2 : 10)] = Free;
    board[CellIndex(10, 11)] = Free;  // the only way out
    return board;
}

}  // namespace tamrivo::test
