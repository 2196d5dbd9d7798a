// SPDX-License-Identifier: MIT
// The smart cat: its distance field, and the first step of a shortest route to a free edge cell.
#include "rules_fixture.h"

#include "rules/distance_field.h"
#include "tests/support/reference_board.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tamrivo::test {
namespace {

std::vector<int> BorderRing()
{
    std::vector<int> ring;
    for (int cell = 1; cell <= CellCount; ++cell) {
        if (OnRing(cell)) ring.push_back(cell);
    }
    return ring;
}

std::vector<int> Plus(std::vector<int> cells, const std::vector<int>& more)
{
    cells.insert(cells.end(), more.begin(), more.end());
    return cells;
}

TEST(DistanceField, OpenBoardCountsRingsInwardFromTheEdge)
{
    for (const bool withCat : {false, true}) {
        CellArray board;
        if (withCat) board[CentreCell] = CatDownLeft;
        const CellArray field = BuildDistanceField(board);
        for (int row = 1; row <= 11; ++row) {
            for (int column = 1; column <= 11; ++column) {
                const int expected = 1 + std::min({row - 1, 11 - row, column - 1, 11 - column});
                EXPECT_EQ(field[CellIndex(row, column)], expected)
                    << "row " << row << ", column " << column << (withCat ? ", cat on the centre" : "");
            }
        }
    }
}

TEST(DistanceField, BorderAllBlockedLeavesEveryFreeCellUnreachable)
{
    CellArray board;
    for (int cell : BorderRing()) board[cell] = Blocked;
    for (int cell : {30, 61, 62, 95}) board[cell] = Blocked;
    board[40] = CatRight;
    const CellArray field = BuildDistanceField(board);
    for (int cell = 1; cell <= CellCount; ++cell) {
        EXPECT_EQ(field[cell], board[cell] == Blocked ? 99 : 98) << "cell " << cell;
    }
}

TEST(DistanceField, MatchesShortestRoutesOnBoardsThatNeedManySweeps)
{
    CellArray spiral;
    spiral.Fill(Blocked);
    // Nested rings of free cells, joined by single cells, with one exit at the top left.
    for (int cell = 1; cell <= CellCount; ++cell) {
        const int row = RowOf(cell);
        const int column = ColumnOf(cell);
        const int ring = std::min({row - 1, 11 - row, column - 1, 11 - column});
        if (ring % 2 == 1) spiral[cell] = Free;
    }
    spiral[CellIndex(1, 2)] = Free;
    spiral[CellIndex(9, 6)] = Free;
    spiral[CellIndex(5, 6)] = Free;

    const std::map<std::string, CellArray> boards{{"winding corridor", WindingCorridor()},
                                                   {"rings", spiral}};
    for (const auto& [name, board] : boards) {
        const CellArray field = BuildDistanceField(board);
        const auto expected = ExpectedField(board);
        for (int cell = 1; cell <= CellCount; ++cell) {
            EXPECT_EQ(field[cell], expected[cell]) << name << ", cell " << cell;
        }
    }
    EXPECT_GE(BuildDistanceField(WindingCorridor())[CellIndex(2, 2)], 40)
        << "the corridor should be long enough to need many sweeps";
}

struct SmartStepCase {
    std::string name;
    int cat;
    std::vector<int> blocked;
    std::map<int, int> field;  // some entries of the field, before the move
    float u;
    int target;
    CellCode pose;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const SmartStepCase& c, std::ostream* out) { *out << c.name; }

class SmartCatStep : public RulesTest, public ::testing::WithParamInterface<SmartStepCase> {};

TEST_P(SmartCatStep, StepsToTheDrawnNeighbourAmongTheNearestToAnExit)
{
    const SmartStepCase& c = GetParam();
    SetUpBoard(c.cat, c.blocked, CatUpRight);
    const CellArray before = state.Board;
    const CellArray field = BuildDistanceField(state.Board);
    for (const auto& [cell, expected] : c.field) {
        EXPECT_EQ(field[cell], expected) << "distance of cell " << cell;
    }
    random.Script({c.u});

    rules.MoveCatSmart();

    SCOPED_TRACE("u = " + std::to_string(c.u));
    ExpectCatStepped(before, c.cat, c.target, c.pose);
}

const std::vector<int> Ring = BorderRing();
const std::vector<int> Exits13{12, 2, 3};
const std::vector<int> Wall6162{50, 51, 52, 60, 63, 72, 73, 74};

INSTANTIATE_TEST_SUITE_P(
    Examples, SmartCatStep,
    ::testing::Values(
        // Open board, cat on the centre: all six neighbours are 5 away, so each is a choice.
        SmartStepCase{"CentreRank1Left", 61, {}, {{61, 6}, {60, 5}}, RankU(1, 6), 60, CatLeft},
        SmartStepCase{"CentreRank2Right", 61, {}, {{62, 5}}, RankU(2, 6), 62, CatRight},
        SmartStepCase{"CentreRank3UpLeft", 61, {}, {{50, 5}}, RankU(3, 6), 50, CatUpLeft},
        SmartStepCase{"CentreRank4UpRight", 61, {}, {{51, 5}}, RankU(4, 6), 51, CatUpRight},
        SmartStepCase{"CentreRank5DownLeft", 61, {}, {{72, 5}}, RankU(5, 6), 72, CatDownLeft},
        SmartStepCase{"CentreRank6DownRight", 61, {}, {{73, 5}}, TopU, 73, CatDownRight},
        // From 50 only the two cells above are nearer to the edge.
        SmartStepCase{"Cell50LowestValueGoesUpLeft", 50, {},
                      {{49, 5}, {51, 5}, {38, 4}, {39, 4}, {60, 5}, {61, 6}}, 0.0f, 38, CatUpLeft},
        SmartStepCase{"Cell50HighestValueGoesUpRight", 50, {}, {}, TopU, 39, CatUpRight},
        // From 13 three free ring cells are one step away.
        SmartStepCase{"Cell13Rank1Left", 13, {}, {{12, 1}, {2, 1}, {3, 1}}, 0.0f, 12, CatLeft},
        SmartStepCase{"Cell13Rank2UpLeft", 13, {}, {}, RankU(2, 3), 2, CatUpLeft},
        SmartStepCase{"Cell13Rank3UpRight", 13, {}, {}, TopU, 3, CatUpRight},
        // A blocked ring cell is a wall, not an exit.
        SmartStepCase{"BlockedExitsAreWallsLowestValue", 13, Exits13,
                      {{12, 99}, {2, 99}, {3, 99}, {14, 2}, {24, 2}, {25, 3}}, 0.0f, 14, CatRight},
        SmartStepCase{"BlockedExitsAreWallsHighestValue", 13, Exits13, {}, TopU, 24, CatDownLeft},
        // No exit anywhere: every free neighbour is equally good.
        SmartStepCase{"NoExitRank1", 61, Plus(Ring, {62, 72}), {{60, 98}, {73, 98}}, RankU(1, 4), 60, CatLeft},
        SmartStepCase{"NoExitRank2", 61, Plus(Ring, {62, 72}), {}, RankU(2, 4), 50, CatUpLeft},
        SmartStepCase{"NoExitRank3", 61, Plus(Ring, {62, 72}), {}, RankU(3, 4), 51, CatUpRight},
        SmartStepCase{"NoExitRank4", 61, Plus(Ring, {62, 72}), {}, TopU, 73, CatDownRight}),
    [](const ::testing::TestParamInfo<SmartStepCase>& info) { return info.param.name; });

// Walled in with one free neighbour: no route out, and the cat still moves, whatever the draw,
// to and fro between the two cells.
TEST_F(RulesTest, WalledInCatMovesBackAndForth)
{
    SetUpBoard(61, Wall6162);
    state.CatMode = SmartCat;
    const struct {
        float u;
        int click;
        int from;
        int to;
        CellCode pose;
    } turns[] = {{TopU, 1, 61, 62, CatRight}, {0.0f, 2, 62, 61, CatLeft}, {0.5f, 3, 61, 62, CatRight}};
    for (const auto& turn : turns) {
        const CellArray field = BuildDistanceField(state.Board);
        EXPECT_EQ(field[61], 98) << "before click " << turn.click;
        EXPECT_EQ(field[62], 98) << "before click " << turn.click;
        CellArray expected = state.Board;
        expected[turn.click] = Blocked;
        expected[turn.from] = Free;
        expected[turn.to] = turn.pose;

        random.Script({turn.u});
        rules.imgMap_Click(turn.click);
        ASSERT_EQ(state.CatCell, turn.to) << "after click " << turn.click;
        EXPECT_EQ(state.Board, expected) << "after click " << turn.click;
    }
}

}  // namespace
}  // namespace tamrivo::test
