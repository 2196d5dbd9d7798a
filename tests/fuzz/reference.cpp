// SPDX-License-Identifier: MIT
#include "reference.h"

#include "byte_script.h"

#include <algorithm>

namespace tamrivo::fuzz {

namespace {

int At(int row, int column)
{
    if (row < 1 || row > 11 || column < 1 || column > 11) return 0;
    return (row - 1) * 11 + column;
}

}  // namespace

std::array<Neighbour, 6> NeighboursOf(int cell)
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

bool OnBorderRing(int cell)
{
    const int row = (cell - 1) / 11 + 1;
    const int column = (cell - 1) % 11 + 1;
    return row == 1 || row == 11 || column == 1 || column == 11;
}

std::array<int, CellCount + 1> StepsToFreeBorder(const CellArray& board)
{
    std::array<int, CellCount + 1> steps;
    steps.fill(Unreachable);
    std::array<int, CellCount> queue{};
    int head = 0;
    int tail = 0;
    for (int cell = 1; cell <= CellCount; ++cell) {
        if (OnBorderRing(cell) && board[cell] != Blocked) {
            steps[cell] = 0;
            queue[tail++] = cell;
        }
    }
    while (head < tail) {
        const int cell = queue[head++];
        for (const Neighbour& next : NeighboursOf(cell)) {
            if (next.cell == 0 || board[next.cell] == Blocked || steps[next.cell] != Unreachable) continue;
            steps[next.cell] = steps[cell] + 1;
            queue[tail++] = next.cell;
        }
    }
    return steps;
}

Neighbour RandomTarget(const CellArray& board, int cat, std::uint32_t v)
{
    std::array<Neighbour, 6> free{};
    int count = 0;
    for (const Neighbour& next : NeighboursOf(cat)) {
        if (board[next.cell] == Free) free[count++] = next;
    }
    return free[Rank(v, count) - 1];
}

Neighbour SmartTarget(const CellArray& board, int cat, std::uint32_t v)
{
    const auto steps = StepsToFreeBorder(board);
    int least = Unreachable + 1;
    for (const Neighbour& next : NeighboursOf(cat)) {
        if (board[next.cell] == Free) least = std::min(least, steps[next.cell]);
    }
    std::array<Neighbour, 6> closest{};
    int count = 0;
    for (const Neighbour& next : NeighboursOf(cat)) {
        if (board[next.cell] == Free && steps[next.cell] == least) closest[count++] = next;
    }
    return closest[Rank(v, count) - 1];
}

bool ReplayNewGame(const std::vector<std::uint32_t>& draws, CellArray& board)
{
    board.Fill(Free);
    if (draws.empty()) return false;
    int toBlock = Rank(draws[0], 12) + 2;
    std::size_t used = 1;
    while (toBlock > 0) {
        if (used == draws.size()) return false;
        const int cell = Rank(draws[used++], CellCount);
        if (cell != CentreCell && board[cell] == Free) {
            board[cell] = Blocked;
            --toBlock;
        }
    }
    board[CentreCell] = CatDownLeft;
    return used == draws.size();
}

}  // namespace tamrivo::fuzz
