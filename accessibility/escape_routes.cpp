// SPDX-License-Identifier: MIT
#include "accessibility/escape_routes.h"

#include <utility>
#include <vector>

namespace tamrivo {

// A breadth-first walk from the cat over the cells that are not blocked. An edge cell ends a
// route (the cat escapes from it), so the walk goes on only from inner cells; every cell keeps
// how many shortest routes reach it.
EscapeRoutes CountEscapeRoutes(const CellArray& board, int cat)
{
    EscapeRoutes found;
    if (!IsCellIndex(cat) || IsBorderCell(cat)) return found;
    CellArray moves;
    moves.Fill(-1);
    std::vector<long long> routes(CellCount + 1, 0);
    std::vector<int> frontier{cat};
    moves[cat] = 0;
    routes[static_cast<std::size_t>(cat)] = 1;
    while (!frontier.empty()) {
        std::vector<int> next;
        for (const int cell : frontier) {
            if (IsBorderCell(cell)) continue;
            for (const NeighbourStep& step : Neighbours) {
                const int to = cell + step.Delta(RowOf(cell));
                if (board[to] == Blocked) continue;
                if (moves[to] == -1) {
                    moves[to] = static_cast<Int16>(moves[cell] + 1);
                    next.push_back(to);
                }
                if (moves[to] == moves[cell] + 1) routes[static_cast<std::size_t>(to)] += routes[static_cast<std::size_t>(cell)];
            }
        }
        frontier = std::move(next);
    }
    for (int cell = 1; cell <= CellCount; ++cell) {
        if (!IsBorderCell(cell) || moves[cell] <= 0) continue;
        ++found.reachableEdgeCells;
        if (found.movesToNearest == 0 || moves[cell] < found.movesToNearest) {
            found.movesToNearest = moves[cell];
            found.nearestEdgeCells = 0;
            found.shortestRoutes = 0;
        }
        if (moves[cell] == found.movesToNearest) {
            ++found.nearestEdgeCells;
            found.shortestRoutes += routes[static_cast<std::size_t>(cell)];
        }
    }
    return found;
}

}  // namespace tamrivo
