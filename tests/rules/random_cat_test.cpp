// SPDX-License-Identifier: MIT
// The random cat: which free neighbour each draw picks, and the pose it takes there.
#include "rules_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tamrivo::test {
namespace {

struct RandomStepCase {
    std::string name;
    int cat;
    std::vector<int> blocked;
    float u;
    int freeNeighbours;
    int target;
    CellCode pose;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const RandomStepCase& c, std::ostream* out) { *out << c.name; }

class RandomCatStep : public RulesTest, public ::testing::WithParamInterface<RandomStepCase> {};

TEST_P(RandomCatStep, TakesTheDrawnFreeNeighbourInWalkOrder)
{
    const RandomStepCase& c = GetParam();
    SetUpBoard(c.cat, c.blocked, CatUpLeft);
    const CellArray before = state.Board;
    random.Script({c.u});

    rules.CountFreeNeighbours();
    ASSERT_EQ(state.FreeNeighbours, c.freeNeighbours) << "free neighbours of cell " << c.cat;
    rules.MoveCatRandom();

    SCOPED_TRACE("u = " + std::to_string(c.u));
    ExpectCatStepped(before, c.cat, c.target, c.pose);
}

// Cat 27 is in row 3 (odd), cat 38 in row 4 (even); 24 is row 3 column 2 and 43 row 4 column 10,
// whose diagonal neighbours lie on the ring in columns 1 and 11.
INSTANTIATE_TEST_SUITE_P(
    WalkOrder, RandomCatStep,
    ::testing::Values(
        RandomStepCase{"OddRowRank1Left", 27, {}, RankU(1, 6), 6, 26, CatLeft},
        RandomStepCase{"OddRowRank2Right", 27, {}, RankU(2, 6), 6, 28, CatRight},
        RandomStepCase{"OddRowRank3UpLeft", 27, {}, RankU(3, 6), 6, 15, CatUpLeft},
        RandomStepCase{"OddRowRank4UpRight", 27, {}, RankU(4, 6), 6, 16, CatUpRight},
        RandomStepCase{"OddRowRank5DownLeft", 27, {}, RankU(5, 6), 6, 37, CatDownLeft},
        RandomStepCase{"OddRowRank6DownRight", 27, {}, RankU(6, 6), 6, 38, CatDownRight},
        RandomStepCase{"EvenRowRank1Left", 38, {}, RankU(1, 6), 6, 37, CatLeft},
        RandomStepCase{"EvenRowRank2Right", 38, {}, RankU(2, 6), 6, 39, CatRight},
        RandomStepCase{"EvenRowRank3UpLeft", 38, {}, RankU(3, 6), 6, 27, CatUpLeft},
        RandomStepCase{"EvenRowRank4UpRight", 38, {}, RankU(4, 6), 6, 28, CatUpRight},
        RandomStepCase{"EvenRowRank5DownLeft", 38, {}, RankU(5, 6), 6, 49, CatDownLeft},
        RandomStepCase{"EvenRowRank6DownRight", 38, {}, RankU(6, 6), 6, 50, CatDownRight},
        RandomStepCase{"OddRowColumn2UpLeftIsColumn1", 24, {}, RankU(3, 6), 6, 12, CatUpLeft},
        RandomStepCase{"OddRowColumn2DownLeftIsColumn1", 24, {}, RankU(5, 6), 6, 34, CatDownLeft},
        RandomStepCase{"EvenRowColumn10UpRightIsColumn11", 43, {}, RankU(4, 6), 6, 33, CatUpRight},
        RandomStepCase{"EvenRowColumn10DownRightIsColumn11", 43, {}, RankU(6, 6), 6, 55, CatDownRight},
        // Cells that would be diagonal neighbours under the other row parity do not count.
        RandomStepCase{"OddRowIgnoresEvenRowDiagonals", 27, {17, 39}, TopU, 6, 38, CatDownRight},
        RandomStepCase{"EvenRowIgnoresOddRowDiagonals", 38, {26, 48}, TopU, 6, 50, CatDownRight},
        // Blocked neighbours are skipped without counting: free are right, up-right, down-left.
        RandomStepCase{"LowestValueTakesFirstFreeNeighbour", 38, {37, 27, 50}, 0.0f, 3, 39, CatRight},
        RandomStepCase{"MiddleValueTakesSecondFreeNeighbour", 38, {37, 27, 50}, RankU(2, 3), 3, 28, CatUpRight},
        RandomStepCase{"HighestValueTakesLastFreeNeighbour", 38, {37, 27, 50}, TopU, 3, 49, CatDownLeft},
        RandomStepCase{"OnlyFreeNeighbourAtLowestValue", 61, {60, 62, 50, 72, 73}, 0.0f, 1, 51, CatUpRight},
        RandomStepCase{"OnlyFreeNeighbourAtHighestValue", 61, {60, 62, 50, 72, 73}, TopU, 1, 51, CatUpRight}),
    [](const ::testing::TestParamInfo<RandomStepCase>& info) { return info.param.name; });

TEST_F(RulesTest, RandomCatMayStepBackWhereItCameFrom)
{
    SetUpBoard(61, {});
    state.CatMode = RandomCat;
    random.Script({RankU(2, 6), RankU(1, 6)});
    rules.imgMap_Click(1);
    ASSERT_EQ(state.CatCell, 62);
    rules.imgMap_Click(2);
    EXPECT_EQ(state.CatCell, 61) << "the cell just left is free again and may be taken";
    EXPECT_EQ(state.Board[61], CatLeft);
    EXPECT_EQ(state.Board[62], Free);
}

}  // namespace
}  // namespace tamrivo::test
