// SPDX-License-Identifier: MIT
// A new game: how many cells the scatter blocks, which ones, and what it leaves alone.
#include "rules_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace tamrivo::test {
namespace {

struct ScatterCase {
    std::string name;
    std::vector<float> script;  // the count draw, then one value per attempt
    std::set<int> blocked;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ScatterCase& c, std::ostream* out) { *out << c.name; }

class NewGameScatter : public RulesTest, public ::testing::WithParamInterface<ScatterCase> {};

TEST_P(NewGameScatter, BlocksExactlyTheDrawnCellsAndPutsTheCatInTheCentre)
{
    const ScatterCase& c = GetParam();
    random.Script(c.script);
    rules.NewGame();

    for (int cell = 1; cell <= CellCount; ++cell) {
        if (cell == CentreCell) continue;
        const Int16 expected = c.blocked.count(cell) != 0 ? Blocked : Free;
        EXPECT_EQ(state.Board[cell], expected) << "cell " << cell;
    }
    EXPECT_EQ(BlockedCount(), static_cast<int>(c.blocked.size()));
    EXPECT_EQ(state.Board[CentreCell], CatDownLeft) << "the cat starts on the centre facing down-left";
    EXPECT_EQ(state.CatCell, CentreCell);
    EXPECT_EQ(repaints, 1) << "a new game repaints once, at its end";
    EXPECT_EQ(state.Shown, state.Board) << "the repaint must come after the last change";
}

std::vector<float> Concat(std::vector<float> head, int firstCell, int lastCell)
{
    for (int cell = firstCell; cell <= lastCell; ++cell) head.push_back(CellU(cell));
    return head;
}

std::set<int> Cells(int first, int last, std::set<int> more = {})
{
    for (int cell = first; cell <= last; ++cell) more.insert(cell);
    return more;
}

INSTANTIATE_TEST_SUITE_P(
    Draws, NewGameScatter,
    ::testing::Values(
        // u = 0 gives the fewest cells (3) and cell 1.
        ScatterCase{"LowestValuesGiveThreeCellsAndCellOne", {0.0f, 0.0f, CellU(2), CellU(3)}, {1, 2, 3}},
        // u just below 1 gives the most cells (14) and cell 121, never 15 or 122.
        ScatterCase{"HighestValuesGiveFourteenCellsAndCell121", Concat({TopU, TopU}, 1, 13),
                    Cells(1, 13, {121})},
        // A hit on the centre or on a cell already blocked is drawn again and not counted.
        ScatterCase{"HitsOnCentreOrBlockedCellAreRedrawn",
                    {0.0f, CellU(61), CellU(5), CellU(5), CellU(61), TopU, TopU, CellU(7)},
                    {5, 7, 121}},
        // Nothing stops the scatter from walling in the centre.
        ScatterCase{"ScatterMayBlockAllSixCentreNeighbours",
                    {RankU(4, 12), CellU(60), CellU(62), CellU(50), CellU(51), CellU(72), CellU(73)},
                    {50, 51, 60, 62, 72, 73}}),
    [](const ::testing::TestParamInfo<ScatterCase>& info) { return info.param.name; });

TEST_F(RulesTest, NewGameDuringAGameReplacesTheBoard)
{
    SetUpBoard(30, {1, 2, 40, 61}, CatLeft);
    state.CatMode = RandomCat;
    state.FreeNeighbours = 4;
    state.CellWidth = 56;
    state.CellHeight = 52;
    random.Script({0.0f, CellU(2), CellU(50), CellU(100)});
    rules.NewGame();

    EXPECT_EQ(state.Board[30], Free) << "the abandoned game's cat must be gone";
    EXPECT_EQ(state.Board[1], Free) << "cells blocked in the abandoned game are free again";
    EXPECT_EQ(state.Board[40], Free);
    EXPECT_EQ(state.Board[2], Blocked) << "unless the new scatter blocks them";
    EXPECT_EQ(state.Board[CentreCell], CatDownLeft) << "a blocked centre is cleared for the cat";
    EXPECT_EQ(BlockedCount(), 3);
    EXPECT_EQ(CatCodeCount(), 1);
    EXPECT_EQ(state.CatCell, CentreCell);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(state.CatMode, RandomCat) << "the chosen behaviour survives a new game";
    EXPECT_EQ(state.FreeNeighbours, 4) << "a new game does not touch the last count";
    EXPECT_EQ(state.CellWidth, 56);
    EXPECT_EQ(state.CellHeight, 52);
}

TEST_F(RulesTest, NewGameAfterCaptureRemovesTheCaughtCat)
{
    // Caught on 40: its picture is still there, but no game is in progress.
    SetUpBoard(0, {28, 29, 39, 41, 50, 51});
    state.Board[40] = CatUpRight;
    state.Shown = state.Board;
    random.Script({0.0f, CellU(29), CellU(3), CellU(4)});
    rules.NewGame();

    EXPECT_EQ(state.Board[40], Free) << "the caught cat's cell must not keep its picture";
    EXPECT_EQ(CatCodeCount(), 1) << "only the new cat may be on the board";
    EXPECT_EQ(state.Board[29], Blocked);
    EXPECT_EQ(state.Board[28], Free);
    EXPECT_EQ(state.Shown[40], Free) << "the repaint must show the old cat cell empty";
}

}  // namespace
}  // namespace tamrivo::test
