// SPDX-License-Identifier: MIT
// One click: which clicks are accepted, and how the turn ends in escape, capture or a move.
#include "rules_fixture.h"

#include "tests/support/reference_board.h"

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
    std::vector<int> blocked{};
    Int16 mode;
    int click;
    std::vector<float> script{};
    int catAfter;
    std::map<int, Int16> changes{};  // every cell whose code the turn changes, and its new code
    int repaints = 0;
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
        TurnCase{.name = "ClickOnBlockedCellIsIgnored", .cat = 61, .blocked = {5}, .mode = SmartCat, .click = 5,
                 .catAfter = 61},
        TurnCase{.name = "ClickOnTheCatIsIgnored", .cat = 61, .blocked = {5}, .mode = RandomCat, .click = 61,
                 .catAfter = 61},
        TurnCase{.name = "CatOnTheRingEscapesWhereverThePlayerClicks", .cat = 12, .mode = SmartCat, .click = 120,
                 .catAfter = 0, .changes = {{120, Blocked}, {12, Free}}, .repaints = 1},
        // Blocking the last free neighbour of a cat on the ring still lets it escape.
        TurnCase{.name = "EscapeIsCheckedBeforeCapture", .cat = 5, .blocked = {4, 6, 15}, .mode = RandomCat,
                 .click = 16, .catAfter = 0, .changes = {{16, Blocked}, {5, Free}}, .repaints = 1},
        // The caught cat stays on its cell with its pose.
        TurnCase{.name = "BlockingTheLastFreeNeighbourCatchesTheCat", .cat = 61, .blocked = LastExitDownRight,
                 .mode = SmartCat, .click = 73, .catAfter = 0, .changes = {{73, Blocked}}, .repaints = 1,
                 .freeNeighbours = 0},
        TurnCase{.name = "RandomCatMovesAfterTheBlock", .cat = 61, .mode = RandomCat, .click = 1,
                 .script = {0.0f}, .catAfter = 60, .changes = {{1, Blocked}, {61, Free}, {60, CatLeft}},
                 .repaints = 1, .freeNeighbours = 6},
        TurnCase{.name = "SmartCatMovesAfterTheBlock", .cat = 50, .mode = SmartCat, .click = 120,
                 .script = {TopU}, .catAfter = 39, .changes = {{120, Blocked}, {50, Free}, {39, CatUpRight}},
                 .repaints = 1, .freeNeighbours = 6},
        // The cell just blocked is no longer a choice: the first free neighbour is now right.
        TurnCase{.name = "CatNeverStepsOntoTheCellJustBlocked", .cat = 61, .mode = RandomCat, .click = 60,
                 .script = {0.0f}, .catAfter = 62, .changes = {{60, Blocked}, {61, Free}, {62, CatRight}},
                 .repaints = 1, .freeNeighbours = 5},
        // After the end, any click only starts the next game.
        TurnCase{.name = "ClickOnFreeCellAfterTheEndStartsANewGame", .cat = 0, .blocked = {5, 30},
                 .mode = SmartCat, .click = 10, .script = NewGameBlocking789, .catAfter = 61,
                 .changes = With(NewGameChanges789, {{5, Free}, {30, Free}}), .repaints = 1},
        TurnCase{.name = "ClickOnBlockedCellAfterTheEndStartsANewGame", .cat = 0, .blocked = {5, 30},
                 .mode = SmartCat, .click = 30, .script = NewGameBlocking789, .catAfter = 61,
                 .changes = With(NewGameChanges789, {{5, Free}, {30, Free}}), .repaints = 1},
        TurnCase{.name = "ClickOnTheScatteredCellAfterTheEndStartsANewGame", .cat = 0, .mode = RandomCat,
                 .click = 8, .script = NewGameBlocking789, .catAfter = 61, .changes = NewGameChanges789,
                 .repaints = 1},
        // Indices the window never sends must not reach the board.
        TurnCase{.name = "IndexZeroIsIgnored", .cat = 61, .mode = SmartCat, .click = 0, .catAfter = 61},
        TurnCase{.name = "NegativeIndexIsIgnored", .cat = 61, .mode = SmartCat, .click = -1, .catAfter = 61},
        TurnCase{.name = "Index122IsIgnored", .cat = 61, .mode = RandomCat, .click = 122, .catAfter = 61},
        TurnCase{.name = "HugeIndexIsIgnored", .cat = 61, .mode = RandomCat, .click = 32767, .catAfter = 61},
        TurnCase{.name = "IndexOutsideTheBoardStartsNoNewGame", .cat = 0, .blocked = {5}, .mode = SmartCat,
                 .click = 0, .catAfter = 0},
        TurnCase{.name = "IndexPastTheBoardStartsNoNewGame", .cat = 0, .blocked = {5}, .mode = SmartCat,
                 .click = 122, .catAfter = 0}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

TEST_F(RulesTest, EscapeHappensOnEveryRingCellAndOnlyThere)
{
    for (int cell = 1; cell <= CellCount; ++cell) {
        SetUpBoard(cell, {}, CatRight);
        Int16 Escaped = 7;
        rules.CheckEscape(Escaped);
        if (OnRing(cell)) {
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
    CellArray expected = state.Board;
    expected[120] = Blocked;
    expected[13] = Free;
    expected[12] = CatLeft;
    random.Script({0.0f});
    rules.imgMap_Click(120);
    ASSERT_EQ(state.CatCell, 12) << "the smart cat may step onto the ring and stand there, still visible";
    EXPECT_EQ(state.Board, expected) << "the move changes only the clicked cell and the cat's two cells";
    EXPECT_EQ(state.Shown, state.Board);
    EXPECT_EQ(state.FreeNeighbours, 6);
    EXPECT_EQ(state.CatMode, SmartCat);
    EXPECT_EQ(repaints, 1);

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

struct SwitchCase {
    std::string name;
    Int16 first;
    Int16 second;
    int firstTarget;  // from 50, with u = 0
    int secondTarget;
    CellCode secondPose;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class BehaviourSwitch : public RulesTest, public ::testing::WithParamInterface<SwitchCase> {};

// A switch between two clicks changes nothing on the board by itself; the click after it plays
// a whole turn of the new behaviour, which its last draw tells apart from the old one.
TEST_P(BehaviourSwitch, AppliesFromTheNextMove)
{
    const SwitchCase& c = GetParam();
    SetUpBoard(50, {});
    state.CatMode = c.first;
    random.Script({0.0f});
    rules.imgMap_Click(120);
    ASSERT_EQ(state.CatCell, c.firstTarget) << "the first move, before the switch";

    CellArray expected = state.Board;
    state.CatMode = c.second;
    random.Script({TopU});
    rules.imgMap_Click(110);

    expected[110] = Blocked;
    expected[c.firstTarget] = Free;
    expected[c.secondTarget] = c.secondPose;
    EXPECT_EQ(state.CatCell, c.secondTarget) << "the move after the switch must be the new behaviour's";
    EXPECT_EQ(state.Board, expected) << "the switch and the turn after it change only the turn's three cells";
    EXPECT_EQ(state.CatMode, c.second);
    EXPECT_EQ(repaints, 2);
}

// With u = 0 the random cat goes from 50 to 49, the smart one to 38. With u at the top, from 49
// the random cat takes its last free neighbour (60) and the smart one the last of its four best
// (48, 37, 38, 59); from 38 the random cat takes 50, the smart one the second of its two best
// (27, 28).
INSTANTIATE_TEST_SUITE_P(
    BetweenTwoClicks, BehaviourSwitch,
    ::testing::Values(SwitchCase{"RandomToSmart", RandomCat, SmartCat, 49, 59, CatDownLeft},
                      SwitchCase{"SmartToRandom", SmartCat, RandomCat, 38, 50, CatDownRight}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tamrivo::test
