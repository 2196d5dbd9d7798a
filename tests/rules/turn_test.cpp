// SPDX-License-Identifier: MIT
// One click: which clicks are accepted, and how the turn ends in escape, capture or a move.
#include "rules_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tamrivo::test {
namespace {

struct TurnCase {
    std::string name;
    int cat;  // 0: the game is over
    std::vector<int> blocked;
    Int16 mode;
    int click;
    std::vector<float> script;
    int catAfter;
    std::map<int, Int16> changes;  // every cell whose code the turn changes, and its new code
    int repaints;
    int freeNeighbours = -1;  // -1: the turn does not count them
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }

class TurnDriver : public RulesTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnDriver, ChangesExactlyWhatTheTurnShould)
{
    const TurnCase& c = GetParam();
    SetUpBoard(c.cat, c.blocked);
    state.CatMode = c.mode;
    state.FreeNeighbours = 77;  // a stale value from an earlier turn, to see whether it is rewritten
    const CellArray before = state.Board;
    random.Script(c.script);

    rules.imgMap_Click(c.click);

    for (int cell = 1; cell <= CellCount; ++cell) {
        const auto change = c.changes.find(cell);
        const Int16 expected = change != c.changes.end() ? change->second : before[cell];
        EXPECT_EQ(state.Board[cell], expected) << "cell " << cell << " (was " << before[cell] << ")";
    }
    EXPECT_EQ(state.CatCell, c.catAfter) << "where the cat is after the turn (0: game over)";
    EXPECT_EQ(repaints, c.repaints) << "an accepted click repaints once, an ignored one never";
    EXPECT_EQ(state.FreeNeighbours, c.freeNeighbours == -1 ? 77 : c.freeNeighbours)
        << "the count of the cat's free neighbours";
    EXPECT_EQ(state.CatMode, c.mode);
    if (c.repaints > 0) {
        EXPECT_EQ(state.Shown, state.Board);
    }
}

// Cat on 61 with every neighbour blocked but down-right (73).
const std::vector<int> LastExitDownRight{60, 62, 50, 51, 72};
// A new game that blocks 7, 8 and 9.
const std::vector<float> NewGameBlocking789{0.0f, CellU(7), CellU(8), CellU(9)};
const std::map<int, Int16> NewGameChanges789{{7, Blocked}, {8, Blocked}, {9, Blocked}, {61, CatDownLeft}};

std::map<int, Int16> With(std::map<int, Int16> changes, std::map<int, Int16> more)
{
    changes.merge(more);
    return changes;
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, TurnDriver,
    ::testing::Values(
        TurnCase{"ClickOnBlockedCellIsIgnored", 61, {5}, SmartCat, 5, {}, 61, {}, 0},
        TurnCase{"ClickOnTheCatIsIgnored", 61, {5}, RandomCat, 61, {}, 61, {}, 0},
        TurnCase{"CatOnTheRingEscapesWhereverThePlayerClicks", 12, {}, SmartCat, 120, {}, 0,
                 {{120, Blocked}, {12, Free}}, 1},
        // Blocking the last free neighbour of a cat on the ring still lets it escape.
        TurnCase{"EscapeIsCheckedBeforeCapture", 5, {4, 6, 15}, RandomCat, 16, {}, 0,
                 {{16, Blocked}, {5, Free}}, 1},
        // The caught cat stays on its cell with its pose.
        TurnCase{"BlockingTheLastFreeNeighbourCatchesTheCat", 61, LastExitDownRight, SmartCat, 73, {}, 0,
                 {{73, Blocked}}, 1, 0},
        TurnCase{"RandomCatMovesAfterTheBlock", 61, {}, RandomCat, 1, {0.0f}, 60,
                 {{1, Blocked}, {61, Free}, {60, CatLeft}}, 1, 6},
        TurnCase{"SmartCatMovesAfterTheBlock", 50, {}, SmartCat, 120, {TopU}, 39,
                 {{120, Blocked}, {50, Free}, {39, CatUpRight}}, 1, 6},
        // The cell just blocked is no longer a choice: the first free neighbour is now right.
        TurnCase{"CatNeverStepsOntoTheCellJustBlocked", 61, {}, RandomCat, 60, {0.0f}, 62,
                 {{60, Blocked}, {61, Free}, {62, CatRight}}, 1, 5},
        TurnCase{"SmartCatMayStepOntoTheRing", 13, {}, SmartCat, 120, {0.0f}, 12,
                 {{120, Blocked}, {13, Free}, {12, CatLeft}}, 1, 6},
        // After the end, any click only starts the next game.
        TurnCase{"ClickOnFreeCellAfterTheEndStartsANewGame", 0, {5, 30}, SmartCat, 10,
                 NewGameBlocking789, 61, With(NewGameChanges789, {{5, Free}, {30, Free}}), 1},
        TurnCase{"ClickOnBlockedCellAfterTheEndStartsANewGame", 0, {5, 30}, SmartCat, 30,
                 NewGameBlocking789, 61, With(NewGameChanges789, {{5, Free}, {30, Free}}), 1},
        TurnCase{"ClickOnTheScatteredCellAfterTheEndStartsANewGame", 0, {}, RandomCat, 8,
                 NewGameBlocking789, 61, NewGameChanges789, 1},
        // Indices the window never sends must not reach the board.
        TurnCase{"IndexZeroIsIgnored", 61, {}, SmartCat, 0, {}, 61, {}, 0},
        TurnCase{"NegativeIndexIsIgnored", 61, {}, SmartCat, -1, {}, 61, {}, 0},
        TurnCase{"Index122IsIgnored", 61, {}, RandomCat, 122, {}, 61, {}, 0},
        TurnCase{"HugeIndexIsIgnored", 61, {}, RandomCat, 32767, {}, 61, {}, 0},
        TurnCase{"IndexOutsideTheBoardStartsNoNewGame", 0, {5}, SmartCat, 0, {}, 0, {}, 0},
        TurnCase{"IndexPastTheBoardStartsNoNewGame", 0, {5}, SmartCat, 122, {}, 0, {}, 0}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

TEST_F(RulesTest, EscapeHappensOnEveryRingCellAndOnlyThere)
{
    for (int cell = 1; cell <= CellCount; ++cell) {
        SetUpBoard(cell, {}, CatRight);
        Int16 Escaped = 7;
        rules.CheckEscape(Escaped);
        if (IsBorderCell(cell)) {
            EXPECT_EQ(Escaped, 1) << "a cat on ring cell " << cell << " must escape";
            EXPECT_EQ(state.CatCell, 0) << "cell " << cell;
            EXPECT_EQ(state.Board[cell], Free) << "the escaped cat must vanish from cell " << cell;
        } else {
            EXPECT_EQ(Escaped, 0) << "a cat on inner cell " << cell << " must not escape";
            EXPECT_EQ(state.CatCell, cell);
            EXPECT_EQ(state.Board[cell], CatRight);
        }
    }
    EXPECT_EQ(repaints, 0) << "only the turn driver repaints";
}

TEST_F(RulesTest, CatThatStepsOntoTheRingEscapesAtTheNextClickAndTheNextStartsAGame)
{
    SetUpBoard(13, {});
    state.CatMode = SmartCat;
    random.Script({0.0f});
    rules.imgMap_Click(120);
    ASSERT_EQ(state.CatCell, 12) << "the cat should stand on the ring, still visible";
    EXPECT_EQ(state.Shown[12], CatLeft);

    rules.imgMap_Click(100);
    EXPECT_EQ(state.CatCell, 0) << "the next accepted click lets it escape";
    EXPECT_EQ(CatCodeCount(), 0) << "an escaped cat leaves no picture";
    EXPECT_EQ(state.Board[100], Blocked);

    random.Script(NewGameBlocking789);
    rules.imgMap_Click(50);
    EXPECT_EQ(state.CatCell, CentreCell);
    EXPECT_EQ(state.Board[50], Free) << "the click that starts a game blocks nothing";
    EXPECT_EQ(state.Board[100], Free);
    EXPECT_EQ(repaints, 3);
}

TEST_F(RulesTest, CentreWalledInByTheScatterIsCaughtAtTheFirstClick)
{
    random.Script({RankU(4, 12), CellU(60), CellU(62), CellU(50), CellU(51), CellU(72), CellU(73)});
    state.CatMode = SmartCat;
    rules.NewGame();
    ASSERT_EQ(repaints, 1);

    rules.imgMap_Click(1);  // no random value: the cat does not move
    EXPECT_EQ(state.Board[1], Blocked) << "the click is accepted";
    EXPECT_EQ(state.CatCell, 0) << "the cat is caught at once";
    EXPECT_EQ(state.FreeNeighbours, 0);
    EXPECT_EQ(state.Board[CentreCell], CatDownLeft) << "the caught cat stays on the centre";
    EXPECT_EQ(CatCodeCount(), 1);
    EXPECT_EQ(repaints, 2);

    random.Script(NewGameBlocking789);
    rules.imgMap_Click(CentreCell);  // on the caught cat: a new game
    EXPECT_EQ(state.CatCell, CentreCell);
    EXPECT_EQ(state.Board[60], Free) << "the old walls are gone";
    EXPECT_EQ(repaints, 3);
}

TEST_F(RulesTest, BehaviourSwitchAppliesFromTheNextMove)
{
    SetUpBoard(50, {});
    state.CatMode = RandomCat;
    random.Script({0.0f});
    rules.imgMap_Click(120);
    ASSERT_EQ(state.CatCell, 49) << "the random cat takes its first free neighbour, left";

    const CellArray before = state.Board;
    state.CatMode = SmartCat;
    EXPECT_EQ(state.Board, before);

    // From 49 the random cat would take its last free neighbour (60); the smart one takes the
    // last of its four best (48, 37, 38, 59).
    random.Script({TopU});
    rules.imgMap_Click(110);
    EXPECT_EQ(state.CatCell, 59) << "the smart cat should move now";
    EXPECT_EQ(state.Board[59], CatDownLeft);
}

}  // namespace
}  // namespace tamrivo::test
