// SPDX-License-Identifier: MIT
// An independent model of the board for the tests: neighbours from rows and columns, and
// shortest free routes to the edge by breadth-first search.
#pragma once

#include "rules/board.h"

#include <array>
#include <climits>
#include <deque>
#include <vector>

namespace tamrivo::test {

struct Step {
    int cell;
    CellCode pose;  // the cat's code after stepping there
};

// The neighbours of a cell worked out from its row and column: a shifted (even) row touches
// columns c and c + 1 above and below, an odd row columns c - 1 and c. Cells off the board
// are left out, so this also works on the ring.
inline std::vector<Step> GeometricNeighbours(int cell)
{
    const int row = (cell - 1) / 11 + 1;
    const int column = (cell - 1) % 11 + 1;
    const int leftAbove = row % 2 == 0 ? column : column - 1;
    const struct {
        int row;
        int column;
        CellCode pose;
    } candidates[] = {
        {row, column - 1, CatLeft},          {row, column + 1, CatRight},
        {row - 1, leftAbove, CatUpLeft},     {row - 1, leftAbove + 1, CatUpRight},
        {row + 1, leftAbove, CatDownLeft},   {row + 1, leftAbove + 1, CatDownRight},
    };
    std::vector<Step> steps;
    for (const auto& c : candidates) {
        if (c.row >= 1 && c.row <= 11 && c.column >= 1 && c.column <= 11) {
            steps.push_back({(c.row - 1) * 11 + c.column, c.pose});
        }
    }
    return steps;
}

inline bool OnRing(int cell)
{
    const int row = (cell - 1) / 11 + 1;
    const int column = (cell - 1) % 11 + 1;
    return row == 1 || row == 11 || column == 1 || column == 11;
}

inline constexpr int NoRoute = INT_MAX;

// For every cell, the least number of steps through cells that are not blocked to a free ring
// cell (0 on a free ring cell); NoRoute for blocked cells, for cells with no such route, and
// for `wall` (0: none), which is treated as blocked.
inline std::array<int, 122> StepsToEdge(const CellArray& board, int wall = 0)
{
    std::array<int, 122> steps;
    steps.fill(NoRoute);
    std::deque<int> queue;
    for (int cell = 1; cell <= 121; ++cell) {
        if (OnRing(cell) && board[cell] != Blocked && cell != wall) {
            steps[cell] = 0;
            queue.push_back(cell);
        }
    }
    while (!queue.empty()) {
        const int cell = queue.front();
        queue.pop_front();
        for (const Step& next : GeometricNeighbours(cell)) {
            if (board[next.cell] == Blocked || next.cell == wall || steps[next.cell] != NoRoute) continue;
            steps[next.cell] = steps[cell] + 1;
            queue.push_back(next.cell);
        }
    }
    return steps;
}

// What the smart cat's distance field should hold, derived from the search above.
inline std::array<int, 122> ExpectedField(const CellArray& board)
{
    const std::array<int, 122> steps = StepsToEdge(board);
    std::array<int, 122> field{};
    for (int cell = 1; cell <= 121; ++cell) {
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
