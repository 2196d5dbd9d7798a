// SPDX-License-Identifier: MIT
#include "accessibility/spoken_plans.h"

#include "accessibility/escape_routes.h"
#include "accessibility/spoken_board.h"
#include "rules/distance_field.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace tamrivo {

namespace {

// The six neighbours by the words of the board, in the order the rules walk them.
constexpr std::array<const char*, 6> NeighbourWords{
    "слева", "справа", "вверху слева", "вверху справа", "внизу слева", "внизу справа",
};

// CatNextStep and WaysOut share this sentence; CatSurroundings spells the same warning out itself,
// joined to the cat's place, so a change of wording belongs in both.
const QString OnTheEdge = QStringLiteral("Котик на краю: убежит следующим ходом");

// The index step for a direction depends on the row, because even rows are shifted by half a cell.
// Nothing here checks the board's bounds: callers must first turn away a cat on the edge, where
// some neighbours don't exist.
int NeighbourOf(int cat, std::size_t direction)
{
    return cat + Neighbours[direction].Delta(RowOf(cat));
}

// "вверху слева, ряд 5, место 5"; a neighbour in the cat's own row needs only its place.
QString Neighbour(int cat, std::size_t direction)
{
    const int cell = NeighbourOf(cat, direction);
    const QString where = RowOf(cell) == RowOf(cat) ? QStringLiteral("место %1").arg(ColumnOf(cell)) : Place(cell);
    // One direction number picks both the step in Neighbours and the word here, so the two tables
    // must keep the same order.
    return QString::fromUtf8(NeighbourWords[direction]) + QStringLiteral(", ") + where;
}

}  // namespace

// All a sighted player takes in at a glance around the cat, in one utterance. The moves to the
// edge come from the same distance field the smart cat follows.
QString CatSurroundings(const GameState& state)
{
    const int cat = state.CatCell;
    if (cat == 0) return PlayState(state);
    const QString said = QStringLiteral("Котик: ") + Place(cat);
    if (IsBorderCell(cat)) return said + QStringLiteral(", на краю: убежит следующим ходом");
    const CellArray distance = BuildDistanceField(state.Board);
    // Stays at this value when no neighbour is free, and also when the free ones lead to no edge
    // cell.
    int nearest = UnreachableDistance;
    QStringList free;
    QStringList blocked;
    for (std::size_t d = 0; d < Neighbours.size(); ++d) {
        const int next = NeighbourOf(cat, d);
        (state.Board[next] == Free ? free : blocked) << Neighbour(cat, d);
        if (state.Board[next] == Free) nearest = std::min<int>(nearest, distance[next]);
    }
    QStringList parts{said};
    if (!free.isEmpty()) parts << QStringLiteral("Свободно: ") + free.join(QStringLiteral("; "));
    if (!blocked.isEmpty()) parts << QStringLiteral("Занято: ") + blocked.join(QStringLiteral("; "));
    if (nearest >= UnreachableDistance) {
        parts << QStringLiteral("Пути к краю нет");
    } else {
        // The best neighbour's distance is spoken as the cat's own count to the edge, and leaving
        // the board takes one move more: 4 gives "На край через 4 хода, убежит через 5 ходов".
        parts << QStringLiteral("На край через ") + Counted(nearest, "ход", "хода", "ходов") + QStringLiteral(", убежит через ") +
                     Counted(nearest + 1, "ход", "хода", "ходов");
    }
    return parts.join(QStringLiteral(". "));
}

// The steps are worked out the same way for both kinds of cat; the mode only decides whether they
// are spoken as a forecast or as the cells closest to the edge.
QString CatNextStep(const GameState& state)
{
    const int cat = state.CatCell;
    if (cat == 0) return PlayState(state);
    if (IsBorderCell(cat)) return OnTheEdge;
    const SmartSteps steps = SmartCatSteps(BuildDistanceField(state.Board), cat);
    QStringList cells;
    // Equally good steps are all listed; only the first `count` entries of `direction` are read.
    for (std::size_t k = 0; k < steps.count; ++k) cells << Neighbour(cat, steps.direction[k]);
    const QString listed = cells.join(QStringLiteral("; "));
    const bool one = steps.count == 1;
    if (state.CatMode == SmartCat) {
        return (one ? QStringLiteral("Котик пойдёт: ") : QStringLiteral("Котик пойдёт на одну из клеток: ")) + listed;
    }
    return (one ? QStringLiteral("Котик ходит наугад. Ближе всего к краю: ")
                : QStringLiteral("Котик ходит наугад. Ближе всего к краю клетки: ")) + listed;
}

QString WaysOut(const GameState& state)
{
    const int cat = state.CatCell;
    if (cat == 0) return PlayState(state);
    if (IsBorderCell(cat)) return OnTheEdge;
    const EscapeRoutes routes = CountEscapeRoutes(state.Board, cat);
    if (routes.reachableEdgeCells == 0) return QStringLiteral("Выходов нет: котик заперт");
    // Each arg() fills the lowest-numbered marker left, so the calls must stay in this order. The
    // numbers stand after their nouns, so none needs a word form from Counted.
    return QStringLiteral("Выходы. Клеток края: %1. Ближайших: %2, ходов до них: %3. Кратчайших путей: %4")
        .arg(routes.reachableEdgeCells)
        .arg(routes.nearestEdgeCells)
        .arg(routes.movesToNearest)
        .arg(routes.shortestRoutes);
}

}  // namespace tamrivo
