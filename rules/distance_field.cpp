// SPDX-License-Identifier: MIT
#include "distance_field.h"

#include <algorithm>
#include <array>

namespace tamrivo {

namespace {

constexpr Int16 Unset = 0;

// The field while it is built: a plain array indexed by cell index (entry 0 unused), so the
// hot loop has no bounds checks and no index arithmetic beyond the neighbour deltas.
using Field = std::array<Int16, CellCount + 1>;

void MarkExits(Field& distance, int first, int last, int step)
{
    for (int i = first; i <= last; i += step) {
        if (distance[i] == Unset) distance[i] = ExitDistance;
    }
}

// One row of a sweep, left to right. A visit leaves a cell at the least of its value and its
// six offers (a neighbour's value + 1) whatever order they are tried in, since no offer
// depends on the cell itself; so they are taken as one minimum. A blocked cell (99) never
// changes. There is no branch on the values, which would be mispredicted often while the
// field settles, and the left neighbour's new value stays in a register rather than being
// read back from the store just made. The row's parity fixes the diagonals at compile time.
// Returns non-zero if an entry was lowered.
template <int DiagonalA, int DiagonalB>
int SweepRow(Field& distance, int rowStart)
{
    int lowered = 0;
    int left = distance[rowStart - 1];
    for (int i = rowStart; i <= rowStart + 8; ++i) {
        const int current = distance[i];
        const int above = std::min<int>(distance[i - RowLength], distance[i + DiagonalA]);
        const int below = std::min<int>(distance[i + RowLength], distance[i + DiagonalB]);
        const int beside = std::min<int>(left, distance[i + 1]);
        const int offer = std::min(beside, std::min(above, below)) + 1;
        const int next = current == WallDistance ? current : std::min(current, offer);
        lowered |= next ^ current;
        distance[i] = static_cast<Int16>(next);
        left = next;
    }
    return lowered;
}

// One pass over the inner cells, rows 2 to 10 from the top. Lowered entries are used at once
// by the cells after them, so a route that runs with the pass settles in one sweep and one
// that runs against it gains one step a sweep. Returns whether anything was lowered.
bool Sweep(Field& distance)
{
    int lowered = 0;
    for (int rowStart = 13; rowStart <= 101; rowStart += 2 * RowLength) {
        lowered |= SweepRow<-10, +12>(distance, rowStart);  // rows 2, 4, 6, 8, 10
        if (rowStart + RowLength <= 101) {
            lowered |= SweepRow<-12, +10>(distance, rowStart + RowLength);  // rows 3, 5, 7, 9
        }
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
    MarkExits(distance, 1, 12, 1);
    MarkExits(distance, 110, 121, 1);
    MarkExits(distance, 23, 100, RowLength);
    MarkExits(distance, 22, 99, RowLength);
    for (int i = 1; i <= CellCount; ++i) {
        if (distance[i] == Unset) distance[i] = UnreachableDistance;
    }
    while (Sweep(distance)) {
    }

    CellArray field;
    for (int i = 1; i <= CellCount; ++i) field[i] = distance[i];
    return field;
}

}  // namespace tamrivo
