// SPDX-License-Identifier: MIT
#include "reference_board.h"

#include <algorithm>

namespace tamrivo::test {

namespace {

int At(int row, int column)
{
    if (row < 1 || row > 11 || column < 1 || column > 11) return 0;
    return (row - 1) * 11 + column;
}

}  // namespace

std::array<Step, 6> NeighboursOf(int cell)
{
    const int row = (cell - 1) / 11 + 1;
    const int column = (cell - 1) % 11 + 1;
    // Even rows sit half a cell to the right, so above and below they touch columns c and c + 1;
    // odd rows touch c - 1 and c.
    const int westOfPair = row % 2 == 0 ? column : column - 1;
    return {{
        {At(row, column - 1), CatLeft},
        {At(row, column + 1), CatRight},
        {At(row - 1, westOfPair), CatUpLeft},
        {At(row - 1, westOfPair + 1), CatUpRight},
        {At(row + 1, westOfPair), CatDownLeft},
        {At(row + 1, westOfPair + 1), CatDownRight},
    }};
}

bool OnRing(int cell)
{
    const int row = (cell - 1) / 11 + 1;
    const int column = (cell - 1) % 11 + 1;
    return row == 1 || row == 11 || column == 1 || column == 11;
}

bool AreNeighbours(int a, int b)
{
    const auto neighbours = NeighboursOf(a);
    return b != 0 && std::any_of(neighbours.begin(), neighbours.end(), [b](const Step& step) { return step.cell == b; });
}

CellNumbers StepsToEdge(const CellArray& board, int wall)
{
    CellNumbers steps;
    steps.fill(NoRoute);
    // Each cell is queued at most once, so a plain array is queue enough (and fast, for the fuzzer).
    std::array<int, CellCount> queue{};
    int head = 0;
    int tail = 0;
    for (int cell = 1; cell <= CellCount; ++cell) {
        if (OnRing(cell) && board[cell] != Blocked && cell != wall) {
            steps[cell] = 0;
            queue[tail++] = cell;
        }
    }
    while (head < tail) {
        const int cell = queue[head++];
        for (const Step& next : NeighboursOf(cell)) {
            if (next.cell == 0 || next.cell == wall || board[next.cell] == Blocked || steps[next.cell] != NoRoute) {
                continue;
            }
            steps[next.cell] = steps[cell] + 1;
            queue[tail++] = next.cell;
        }
    }
    return steps;
}

CellNumbers ExpectedField(const CellArray& board)
{
    const CellNumbers steps = StepsToEdge(board);
    CellNumbers field{};
    for (int cell = 1; cell <= CellCount; ++cell) {
        if (board[cell] == Blocked) {
            field[cell] = 99;
        } else if (steps[cell] == NoRoute) {
            field[cell] = 98;
        } else {
            field[cell] = 1 + steps[cell];
        }
    }
    return field;
}

}  // namespace tamrivo::test
