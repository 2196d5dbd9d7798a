// SPDX-License-Identifier: MIT
// Board geometry: cell indices, cell codes, the neighbour table and the border ring.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

namespace tamrivo {

using Int16 = std::int16_t;

inline constexpr int RowLength = 11;
inline constexpr int CellCount = RowLength * RowLength;
inline constexpr int CentreCell = 61;

// A cell's code; 0..7 is also the index of the picture that shows it.
enum CellCode : Int16 {
    Free = 0,
    Blocked = 1,
    CatUpRight = 2,
    CatRight = 3,
    CatDownRight = 4,
    CatDownLeft = 5,
    CatLeft = 6,
    CatUpLeft = 7,
    NotShown = 8,  // only in Shown: the widget has never been painted
};

constexpr bool IsCatCode(int code) { return code >= CatUpRight && code <= CatUpLeft; }

constexpr bool IsCellIndex(int index) { return index >= 1 && index <= CellCount; }

constexpr int CellIndex(int row, int column) { return (row - 1) * RowLength + column; }
constexpr int RowOf(int index) { return (index - 1) / RowLength + 1; }
constexpr int ColumnOf(int index) { return (index - 1) % RowLength + 1; }

// Even rows are drawn half a cell to the right, which is what gives every cell six neighbours.
constexpr bool IsEvenRow(int row) { return row % 2 == 0; }

constexpr bool IsBorderCell(int index)
{
    const int row = RowOf(index);
    const int column = ColumnOf(index);
    return row == 1 || row == RowLength || column == 1 || column == RowLength;
}

// One direction of the neighbour table: where it leads from an odd or an even row,
// and the pose the cat takes when it moves that way.
struct NeighbourStep {
    Int16 oddRowDelta;
    Int16 evenRowDelta;
    CellCode code;

    constexpr int Delta(int row) const { return IsEvenRow(row) ? evenRowDelta : oddRowDelta; }
};

// Both cat movers walk the neighbours in exactly this order.
inline constexpr std::array<NeighbourStep, 6> Neighbours{{
    {-1, -1, CatLeft},         // left
    {+1, +1, CatRight},        // right
    {-12, -11, CatUpLeft},     // up-left
    {-11, -10, CatUpRight},    // up-right
    {+10, +11, CatDownLeft},   // down-left
    {+11, +12, CatDownRight},  // down-right
}};

// A 16-bit value per cell, indexed by cell index 1..121 like the board itself.
class CellArray {
public:
    constexpr Int16& operator[](int index)
    {
        assert(IsCellIndex(index));
        return cells_[index - 1];
    }
    constexpr Int16 operator[](int index) const
    {
        assert(IsCellIndex(index));
        return cells_[index - 1];
    }

    constexpr void Fill(Int16 value) { cells_.fill(value); }

    constexpr auto begin() const { return cells_.begin(); }
    constexpr auto end() const { return cells_.end(); }

    friend constexpr bool operator==(const CellArray&, const CellArray&) = default;

private:
    std::array<Int16, CellCount> cells_{};
};

}  // namespace tamrivo
