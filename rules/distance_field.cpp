// SPDX-License-Identifier: MIT
#include "distance_field.h"

namespace tamrivo {

namespace {

constexpr Int16 Unset = 0;

void MarkExits(CellArray& distance, int first, int last, int step)
{
    for (int i = first; i <= last; i += step) {
        if (distance[i] == Unset) distance[i] = ExitDistance;
    }
}

// One pass over the inner cells, top row first, left to right. Lowered entries are used at
// once by the cells after them, so a route that runs with the pass settles in one sweep and
// one that runs against it gains one step a sweep. Returns whether anything was lowered.
bool Sweep(CellArray& distance)
{
    bool lowered = false;
    bool evenRow = true;  // the first inner row is row 2
    for (int rowStart = 13; rowStart <= 101; rowStart += RowLength) {
        const int diagonalA = evenRow ? -10 : -12;
        const int diagonalB = evenRow ? +12 : +10;
        for (int i = rowStart; i <= rowStart + 8; ++i) {
            for (int delta : {-1, +1, -RowLength, +RowLength, diagonalA, diagonalB}) {
                const int offer = distance[i + delta] + 1;
                if (offer < distance[i] && distance[i] != WallDistance) {
                    distance[i] = static_cast<Int16>(offer);
                    lowered = true;
                }
            }
        }
        evenRow = !evenRow;
    }
    return lowered;
}

}  // namespace

CellArray BuildDistanceField(const CellArray& board)
{
    CellArray distance;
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
    return distance;
}

}  // namespace tamrivo
