// SPDX-License-Identifier: MIT
// The smart cat's distance field: the ring marked as exits, then sweeps over the inner cells.
#include "distance_field.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tamrivo {

namespace {

constexpr Int16 Unset = 0;

// The field while it is built: a plain array indexed by cell index (entry 0 unused), so the
// hot loop has no bounds checks and no index arithmetic beyond the neighbour deltas.
using Field = std::array<Int16, CellCount + 1>;

constexpr int RingSize = [] {
    int size = 0;
    for (int cell = 1; cell <= CellCount; ++cell) size += IsBorderCell(cell) ? 1 : 0;
    return size;
}();

constexpr std::array<Int16, RingSize> Ring = [] {
    std::array<Int16, RingSize> ring{};
    std::size_t next = 0;
    for (int cell = 1; cell <= CellCount; ++cell) {
        if (IsBorderCell(cell)) ring[next++] = static_cast<Int16>(cell);
    }
    return ring;
}();

// A run of inner cells in one row, which a sweep visits left to right.
struct InnerRow {
    int row;
    int first;
    int last;
};

constexpr int InnerRowCount = [] {
    int count = 0;
    for (int row = 1; row <= RowLength; ++row) {
        bool inner = false;
        for (int column = 1; column <= RowLength; ++column) inner = inner || !IsBorderCell(CellIndex(row, column));
        count += inner ? 1 : 0;
    }
    return count;
}();

constexpr std::array<InnerRow, InnerRowCount> InnerRows = [] {
    std::array<InnerRow, InnerRowCount> rows{};
    std::size_t next = 0;
    for (int row = 1; row <= RowLength; ++row) {
        InnerRow run{row, 0, 0};
        for (int column = 1; column <= RowLength; ++column) {
            const int cell = CellIndex(row, column);
            if (IsBorderCell(cell)) continue;
            if (run.first == 0) run.first = cell;
            run.last = cell;
        }
        if (run.first != 0) rows[next++] = run;
    }
    return rows;
}();

// The sweep reads neighbours without bounds checks and keeps the left neighbour in a register:
// that holds only if the swept rows are unbroken runs of inner cells that, with the ring, cover
// the board, and every neighbour of an inner cell lies on it.
constexpr bool InnerRowsAreSafeToSweep()
{
    int swept = 0;
    for (const InnerRow& run : InnerRows) {
        for (int cell = run.first; cell <= run.last; ++cell, ++swept) {
            if (IsBorderCell(cell) || RowOf(cell) != run.row) return false;
            for (const NeighbourStep& step : Neighbours) {
                if (!IsCellIndex(cell + step.Delta(run.row))) return false;
            }
        }
    }
    return swept + RingSize == CellCount;
}
static_assert(InnerRowsAreSafeToSweep());

// Every swept row is equally long, so a row's loop has a fixed trip count.
constexpr int InnerRowLength = InnerRows[0].last - InnerRows[0].first + 1;
static_assert(std::all_of(InnerRows.begin(), InnerRows.end(),
                          [](const InnerRow& run) { return run.last - run.first + 1 == InnerRowLength; }));

// The neighbour deltas of an even or an odd row, in table order.
template <bool EvenRow>
constexpr auto RowDeltas = [] {
    std::array<int, Neighbours.size()> deltas{};
    for (std::size_t k = 0; k < Neighbours.size(); ++k) {
        deltas[k] = EvenRow ? Neighbours[k].evenRowDelta : Neighbours[k].oddRowDelta;
    }
    return deltas;
}();

// The cell a left-to-right sweep has just visited.
constexpr int JustVisited = -1;

// By value: std::min's references to temporaries can leave the compiler picking addresses with
// branches instead of values with conditional moves.
constexpr int Least(int a, int b) { return b < a ? b : a; }

// One row of a sweep, left to right: each cell takes the least of its value and its neighbours'
// + 1, without branches (docs/design/overview.md says why). Returns non-zero if one was lowered.
static_assert(Neighbours.size() == 6, "a visit takes the least of three pairs of offers");

template <bool EvenRow>
int SweepRow(Field& distance, int first)
{
    constexpr auto deltas = RowDeltas<EvenRow>;
    int lowered = 0;
    int left = distance[first + JustVisited];
    for (int i = first; i < first + InnerRowLength; ++i) {
        const auto value = [&](std::size_t k) -> int {
            return deltas[k] == JustVisited ? left : distance[i + deltas[k]];
        };
        const int current = distance[i];
        const int beside = Least(value(0), value(1));
        const int offer = Least(beside, Least(Least(value(2), value(3)), Least(value(4), value(5)))) + 1;
        const int next = current == WallDistance ? current : Least(current, offer);
        lowered |= next ^ current;
        distance[i] = static_cast<Int16>(next);
        left = next;
    }
    return lowered;
}

// The swept rows follow one another down the board, so a sweep takes them two at a time, one
// of each parity, with no test of the parity per row.
constexpr bool FirstRowIsEven = IsEvenRow(InnerRows.front().row);
constexpr int FirstRowStart = InnerRows.front().first;
constexpr int LastRowStart = InnerRows.back().first;
static_assert([] {
    for (std::size_t k = 0; k < InnerRows.size(); ++k) {
        if (InnerRows[k].first != FirstRowStart + static_cast<int>(k) * RowLength) return false;
    }
    return true;
}());

// One pass over the inner cells, row by row from the top. Lowered entries are used at once by
// the cells after them, so a route that runs with the pass settles in one sweep and one that
// runs against it gains one step a sweep. Returns whether anything was lowered.
bool Sweep(Field& distance)
{
    int lowered = 0;
    for (int start = FirstRowStart; start <= LastRowStart; start += 2 * RowLength) {
        lowered |= SweepRow<FirstRowIsEven>(distance, start);
        if (start + RowLength <= LastRowStart) lowered |= SweepRow<!FirstRowIsEven>(distance, start + RowLength);
    }
    return lowered != 0;
}

}  // namespace

CellArray BuildDistanceField(const CellArray& board)
{
    Field distance{};
    for (int i = 1; i <= CellCount; ++i) {
        if (board[i] == Blocked) distance[i] = WallDistance;
    }
    for (const int cell : Ring) {
        if (distance[cell] == Unset) distance[cell] = ExitDistance;
    }
    for (int i = 1; i <= CellCount; ++i) {
        if (distance[i] == Unset) distance[i] = UnreachableDistance;
    }
    while (Sweep(distance)) {
    }

    CellArray field;
    for (int i = 1; i <= CellCount; ++i) field[i] = distance[i];
    return field;
}

SmartSteps SmartCatSteps(const CellArray& distance, int cat)
{
    const int row = RowOf(cat);
    Int16 least = WallDistance;
    for (const NeighbourStep& step : Neighbours) least = std::min(least, distance[cat + step.Delta(row)]);
    SmartSteps steps;
    for (std::size_t d = 0; d < Neighbours.size(); ++d) {
        if (least < WallDistance && distance[cat + Neighbours[d].Delta(row)] == least) steps.direction[steps.count++] = d;
    }
    return steps;
}

}  // namespace tamrivo
