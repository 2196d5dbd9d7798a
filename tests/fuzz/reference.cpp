// SPDX-License-Identifier: MIT
#include "reference.h"

#include "byte_script.h"

#include <algorithm>
#include <array>

namespace tamrivo::fuzz {

using test::NeighboursOf;
using test::NoRoute;
using test::StepsToEdge;

// Needs at least one free neighbour. The order of NeighboursOf sets the ranks: with three free, v
// = 0x800000 picks the second.
Step RandomTarget(const CellArray& board, int cat, std::uint32_t v)
{
    std::array<Step, 6> free{};
    int count = 0;
    for (const Step& next : NeighboursOf(cat)) {
        if (board[next.cell] == Free) free[count++] = next;
    }
    return free[Rank(v, count) - 1];
}

Step SmartTarget(const CellArray& board, int cat, std::uint32_t v)
{
    const auto steps = StepsToEdge(board);
    // Stays NoRoute when no free neighbour reaches the border; all of them then tie below.
    int least = NoRoute;
    for (const Step& next : NeighboursOf(cat)) {
        if (board[next.cell] == Free) least = std::min(least, steps[next.cell]);
    }
    std::array<Step, 6> closest{};
    int count = 0;
    for (const Step& next : NeighboursOf(cat)) {
        if (board[next.cell] == Free && steps[next.cell] == least) closest[count++] = next;
    }
    return closest[Rank(v, count) - 1];
}

bool ReplayNewGame(const std::vector<std::uint32_t>& draws, CellArray& board)
{
    board.Fill(Free);
    if (draws.empty()) return false;
    // Rank gives 1 to 12, so 3 to 14 cells get blocked.
    int toBlock = Rank(draws[0], 12) + 2;
    std::size_t used = 1;
    while (toBlock > 0) {
        if (used == draws.size()) return false;
        // A draw that names the centre or an already blocked cell is used up without blocking
        // anything, so there may be more draws than blocked cells.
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
