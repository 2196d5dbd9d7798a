// SPDX-License-Identifier: MIT
// Thousands of seeded games with both cats, checked turn by turn against an independent model.
#include "rules/distance_field.h"
#include "rules/game_state.h"
#include "tests/support/counting_game.h"
#include "tests/support/reference_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace tamrivo::test {
namespace {

// The game's own generator, keeping every value it hands the rules so the test can replay them.
class RecordingRandom final : public RandomSource {
public:
    // The same seed gives the same values, so a failing seed can be run again on its own.
    explicit RecordingRandom(double seed) : inner_(seed) {}
    float NextUniform() override
    {
        // The value is stored before it is returned, so values_ holds the draws in the order the
        // rules took them, and Drawn() doubles as the index of the next one.
        values_.push_back(inner_.NextUniform());
        return values_.back();
    }
    int Drawn() const { return static_cast<int>(values_.size()); }
    float Value(int i) const { return values_.at(static_cast<std::size_t>(i)); }

private:
    TimeOfDayRandom inner_;
    std::vector<float> values_;
};

// Which of n choices a value picks, 0-based.
int Pick(float u, std::size_t n)
{
    // The product is exact in double, so a u just below 1 cannot round up to n: with n = 121 the
    // largest float below 1 gives 120, not 121. At u = 0.5, n = 12 gives 6.
    return static_cast<int>(std::floor(static_cast<double>(u) * static_cast<double>(n)));
}

// One Tally is shared by all seeds and only ever counted up; the test reads it at the end to see
// that each kind of turn really occurred.
struct Tally {
    int games = 0;
    int escapes = 0;
    int captures = 0;
    int smartMoves = 0;
    int smartMovesWithoutRoute = 0;
    int randomMoves = 0;
    int ignoredClicks = 0;
};

// Plays games through imgMap_Click and predicts each result from a copy of the state taken before
// the click and the values recorded during it.
class SeededGame {
public:
    // The game and the player have separate generators. If clicks were drawn from random_, they
    // would be counted as the game's own draws, and the checks on how many values a turn took
    // would fail.
    SeededGame(unsigned seed, Tally& tally)
        : seed_(seed), random_(seed * 0.37), player_(seed), tally_(tally)
    {
    }

    // Plays a first game, clicks once more to start a second one, and plays that to its end.
    void Play()
    {
        rules_.NewGame();
        CheckNewGame(0, 1);
        // A fatal assertion in a helper leaves only that helper, so both loops also ask
        // HasFailure() to stop. The second pass ends by starting a third game, whose opening board
        // is checked but not played.
        for (int game = 0; game < 2 && !::testing::Test::HasFailure(); ++game) {
            ++tally_.games;
            for (int turn = 0; state_.CatCell != 0 && !::testing::Test::HasFailure(); ++turn) {
                // At least 3 cells are blocked and one holds the cat, so at most 117 clicks can be
                // accepted; the rest of the 400 leaves room for ignored ones.
                ASSERT_LT(turn, 400) << "a game must end: each accepted click blocks a free cell";
                if (std::bernoulli_distribution(0.1)(player_)) {
                    // The subtraction swaps the two modes, which relies on RandomCat being 0. It
                    // happens before PlayTurn copies the state, so that copy holds the mode the
                    // turn is played in.
                    state_.CatMode = static_cast<Int16>(SmartCat - state_.CatMode);
                }
                PlayTurn(ChooseClick());
                CheckInvariants();
            }
            // Both counts must be read before the click: that click starts the new game, and its
            // scatter is replayed from this index.
            const int drawn = random_.Drawn();
            const int repaints = repaints_;
            rules_.imgMap_Click(Uniform(1, CellCount));
            CheckNewGame(drawn, repaints + 1);
        }
    }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(player_); }

    // Often a free cell next to the cat, as a player hemming it in would click, else any free
    // cell, and now and then any cell at all.
    int ChooseClick()
    {
        // This may hit a blocked cell or the cat itself, which is how ignored clicks come about.
        if (std::bernoulli_distribution(0.15)(player_)) return Uniform(1, CellCount);
        std::vector<int> free;
        if (std::bernoulli_distribution(0.85)(player_)) {
            for (const Step& step : NeighboursOf(state_.CatCell)) {
                // Cells are numbered from 1, so a 0 is no cell and must not be used to look up the
                // board.
                if (step.cell != 0 && state_.Shown[step.cell] == Free) free.push_back(step.cell);
            }
        }
        if (free.empty()) {
            for (int cell = 1; cell <= CellCount; ++cell) {
                if (state_.Shown[cell] == Free) free.push_back(cell);
            }
        }
        // The list cannot be empty while a game is on: a new board has at least 121 - 14 - 1 = 106
        // free cells, and after a move the cell the cat left is free. An empty list would ask
        // Uniform for the invalid range 0 to -1.
        return free[Uniform(0, static_cast<int>(free.size()) - 1)];
    }

    // drawnBefore is the index of the first value this new game took; expectedRepaints is the
    // running total, not the number for this game.
    void CheckNewGame(int drawnBefore, int expectedRepaints)
    {
        ASSERT_EQ(state_.CatCell, CentreCell) << Where();
        ASSERT_EQ(state_.Board[CentreCell], CatDownLeft) << Where();
        const int blocked = static_cast<int>(std::count(state_.Board.begin(), state_.Board.end(), Blocked));
        EXPECT_GE(blocked, 3) << Where();
        EXPECT_LE(blocked, 14) << Where();

        // Replay the values the game took: the count, then one cell per attempt.
        CellArray expected;
        int next = drawnBefore;
        // There is no step expression because a rejected cell uses up a value without lowering
        // toBlock. A first value of 0.5 gives 6 + 3 = 9 cells; a later 0.5 gives cell 60 + 1 = 61,
        // the centre, and is passed over.
        for (int toBlock = Pick(random_.Value(next++), 12) + 3; toBlock > 0;) {
            const int cell = Pick(random_.Value(next++), CellCount) + 1;
            if (expected[cell] == Free && cell != CentreCell) {
                expected[cell] = Blocked;
                --toBlock;
            }
        }
        expected[CentreCell] = CatDownLeft;
        // A game that drew too few values does not get this far: Value() throws when the replay
        // reads past the end.
        EXPECT_EQ(random_.Drawn(), next) << "the scatter took more values than it needed " << Where();
        EXPECT_EQ(state_.Board, expected) << "the scatter does not match the values drawn " << Where();
        EXPECT_EQ(repaints_, expectedRepaints) << Where();
        EXPECT_EQ(state_.Shown, state_.Board) << Where();
    }

    // What holds after every turn, however it ended.
    void CheckInvariants()
    {
        EXPECT_GE(state_.FreeNeighbours, 0) << Where();
        EXPECT_LE(state_.FreeNeighbours, 6) << Where();
        int cats = 0;
        int strays = 0;
        for (int cell = 1; cell <= CellCount; ++cell) {
            const Int16 code = state_.Board[cell];
            cats += IsCatCode(code) ? 1 : 0;
            strays += code != Free && code != Blocked && !IsCatCode(code) ? 1 : 0;
        }
        EXPECT_EQ(strays, 0) << "only free, blocked and cat codes belong on the board " << Where();
        if (state_.CatCell != 0) {
            EXPECT_EQ(cats, 1) << "one cat while the game is on " << Where();
            EXPECT_TRUE(IsCatCode(state_.Board[state_.CatCell])) << "the cat is on its cell " << Where();
        } else {
            EXPECT_LE(cats, 1) << "no cat after an escape, the caught one after a capture " << Where();
        }
    }

    // What a turn started from and what it drew.
    struct Turn {
        // A copy, not a reference, since the click changes the live state.
        GameState before;
        int click;
        int repaintsBefore;
        int drawnBefore;
        int drawn;
    };

    void PlayTurn(int click)
    {
        // Set before the click so that Where() names it in each message of this turn.
        clicked_ = click;
        Turn turn{state_, click, repaints_, random_.Drawn(), 0};
        rules_.imgMap_Click(click);
        turn.drawn = random_.Drawn() - turn.drawnBefore;

        // Acceptance is judged by what the view showed, not by Board. The outcomes are then tried
        // in a fixed order: ignored, escaped, caught, moved.
        if (turn.before.Shown[click] != Free) {
            CheckIgnoredClick(turn);
            return;
        }
        EXPECT_EQ(repaints_, turn.repaintsBefore + 1) << "an accepted click repaints exactly once " << Where();
        EXPECT_EQ(state_.Shown, state_.Board) << Where();

        CellArray afterBlock = turn.before.Board;  // what the board must be, the cat's cells aside
        afterBlock[click] = Blocked;
        const int cat = turn.before.CatCell;
        // The ring test uses the cell the cat stood on before the click and comes before the
        // neighbour count, so a cat on the edge escapes even if the click blocked its last free
        // neighbour. It also means that every neighbour looked up below is on the board.
        if (OnRing(cat)) {
            CheckEscaped(turn, afterBlock);
            return;
        }
        std::vector<Step> open;
        for (const Step& step : NeighboursOf(cat)) {
            // Reading afterBlock leaves out the cell just clicked. The walk order is kept because
            // Pick's result is used as an index into this list.
            if (afterBlock[step.cell] == Free) open.push_back(step);
        }
        if (open.empty()) {
            CheckCaught(turn, afterBlock);
        } else {
            CheckMove(turn, afterBlock, open);
        }
    }

    void CheckIgnoredClick(const Turn& turn)
    {
        ++tally_.ignoredClicks;
        EXPECT_EQ(state_.Board, turn.before.Board) << "an ignored click changed the board " << Where();
        EXPECT_EQ(state_.CatCell, turn.before.CatCell) << Where();
        EXPECT_EQ(state_.FreeNeighbours, turn.before.FreeNeighbours) << Where();
        EXPECT_EQ(repaints_, turn.repaintsBefore) << "an ignored click repainted " << Where();
        EXPECT_EQ(turn.drawn, 0) << Where();
    }

    // The board is taken by value because the expected result is made by editing it.
    void CheckEscaped(const Turn& turn, CellArray expected)
    {
        ++tally_.escapes;
        expected[turn.before.CatCell] = Free;
        EXPECT_EQ(state_.CatCell, 0) << "a cat on the ring escapes " << Where();
        EXPECT_EQ(state_.Board, expected) << "an escaped cat leaves no picture " << Where();
        EXPECT_EQ(turn.drawn, 0) << Where();
    }

    void CheckCaught(const Turn& turn, const CellArray& expected)
    {
        ++tally_.captures;
        EXPECT_EQ(state_.CatCell, 0) << "a cat with no free neighbour is caught " << Where();
        EXPECT_EQ(state_.FreeNeighbours, 0) << Where();
        EXPECT_EQ(state_.Board, expected) << "the caught cat keeps its cell and pose " << Where();
        EXPECT_EQ(turn.drawn, 0) << Where();
    }

    // `open` holds the cat's free neighbours after the block, in walk order.
    void CheckMove(const Turn& turn, CellArray expected, const std::vector<Step>& open)
    {
        const int cat = turn.before.CatCell;
        EXPECT_EQ(state_.FreeNeighbours, static_cast<int>(open.size())) << Where();
        EXPECT_EQ(turn.drawn, 1) << "a move takes exactly one random value " << Where();
        const auto target = std::find_if(open.begin(), open.end(),
                                          [&](const Step& step) { return step.cell == state_.CatCell; });
        // This has to be fatal, as target is dereferenced below.
        ASSERT_NE(target, open.end()) << "the cat went to " << state_.CatCell
                                      << ", which is not a free neighbour of " << cat << " " << Where();
        // Kept before the edits, because the smart cat's choice has to be judged on the board with
        // the cat still on its old cell.
        const CellArray afterBlock = expected;
        expected[cat] = Free;
        expected[target->cell] = target->pose;
        EXPECT_EQ(state_.Board, expected) << "the move changes only the two cells, with the right pose "
                                          << Where();

        const float u = random_.Value(turn.drawnBefore);
        if (turn.before.CatMode == RandomCat) {
            ++tally_.randomMoves;
            // With right, up-right and down-left free, u = 0.5 gives floor(1.5) = 1, so the cat
            // goes up-right.
            EXPECT_EQ(state_.CatCell, open[Pick(u, open.size())].cell)
                << "the random cat must take the drawn free neighbour in walk order " << Where();
        } else {
            CheckSmartChoice(afterBlock, cat, open, u);
        }
    }

    void CheckSmartChoice(const CellArray& afterBlock, int cat, const std::vector<Step>& open, float u)
    {
        ++tally_.smartMoves;
        // The game's own field is compared with the model first, so a wrong distance is reported
        // as such and not as a wrong move.
        const auto field = BuildDistanceField(afterBlock);
        const auto reference = ExpectedField(afterBlock);
        for (int cell = 1; cell <= CellCount; ++cell) {
            ASSERT_EQ(field[cell], reference[cell]) << "distance of cell " << cell << " " << Where();
        }
        // Routes that pass through the cat's own cell are never the shortest, so the cat's
        // cell is a wall here.
        const auto steps = StepsToEdge(afterBlock, cat);
        // If the nearest neighbour is 3 steps from an exit, the cat's cell is 4 and a detour back
        // through it makes 5, so the wall cannot change the minimum.
        int best = NoRoute;
        for (const Step& step : open) best = std::min(best, steps[step.cell]);
        if (best == NoRoute) {
            ++tally_.smartMovesWithoutRoute;
        } else {
            EXPECT_EQ(steps[state_.CatCell], best)
                << "the smart cat took a neighbour " << steps[state_.CatCell]
                << " steps from an exit while one was " << best << " away " << Where();
        }
        std::vector<int> nearest;  // in walk order; all free neighbours when none has a route
        for (const Step& step : open) {
            // When best is NoRoute, each open neighbour matches it, so the list is never empty.
            // With steps 3, 2, 2 it holds the last two, and u = 0.75 picks the second of them.
            if (steps[step.cell] == best) nearest.push_back(step.cell);
        }
        EXPECT_EQ(state_.CatCell, nearest[Pick(u, nearest.size())])
            << "the smart cat must take the drawn one of the nearest neighbours " << Where();
    }

    std::string Where() const
    {
        return "(seed " + std::to_string(seed_) + ", click on " + std::to_string(clicked_) + ")";
    }

    unsigned seed_;
    RecordingRandom random_;
    std::mt19937 player_;
    Tally& tally_;
    // Members are built in declaration order: random_ must come before game_, which is constructed
    // from it, and the references below must follow the game_ they point into.
    CountingGame game_{random_};
    GameState& state_ = game_.state;
    GameRules& rules_ = game_.rules;
    int& repaints_ = game_.repaints;
    int clicked_ = 0;
};

TEST(SeededGames, EveryTurnKeepsTheBoardConsistentAndTheSmartCatOnAShortestRoute)
{
    Tally tally;
    // Stopping at the first failing seed keeps one fault from filling the log with thousands of
    // messages.
    for (unsigned seed = 1; seed <= 2000 && !::testing::Test::HasFailure(); ++seed) {
        SeededGame game(seed, tally);
        game.Play();
    }
    // The games must have reached every way a turn can end, or they proved little.
    EXPECT_EQ(tally.games, 4000);
    // These are loose lower bounds because the standard leaves the distributions' algorithms to
    // each library, so the same seeds can give other clicks elsewhere. Only the number of games is
    // fixed, at 2 for each of 2000 seeds.
    EXPECT_GT(tally.escapes, 500);
    EXPECT_GT(tally.captures, 100);
    EXPECT_GT(tally.smartMoves, 5000);
    EXPECT_GT(tally.smartMovesWithoutRoute, 10);
    EXPECT_GT(tally.randomMoves, 5000);
    EXPECT_GT(tally.ignoredClicks, 500);
    std::printf("games %d, escapes %d, captures %d, smart moves %d (%d with no route), random moves %d, "
                "ignored clicks %d\n",
                tally.games, tally.escapes, tally.captures, tally.smartMoves, tally.smartMovesWithoutRoute,
                tally.randomMoves, tally.ignoredClicks);
}

}  // namespace
}  // namespace tamrivo::test
