// SPDX-License-Identifier: MIT
// The rules suites' fixture: a game with a counting repaint, fed only the values a test scripts.
#pragma once

#include "rules/game_state.h"
#include "tests/support/counting_game.h"
#include "tests/support/scripted_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tamrivo::test {

// The largest float below 1: the top of every draw's range.
inline const float TopU = std::nextafter(1.0f, 0.0f);

// The value of u that draws rank k (1..n) from n choices, taken from the middle of its slot.
inline float RankU(int k, int n) { return (static_cast<float>(k) - 0.5f) / static_cast<float>(n); }

// The value of u that draws cell c (1..121) in a new game's scatter.
inline float CellU(int cell) { return RankU(cell, CellCount); }

// Asking for more random values than a test scripted fails it, and every scripted value must be
// used by its end: a test that scripts n values proves that exactly n draws were made.
class RulesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(random.Unused(), 0u) << "fewer random values were drawn than the test scripted";
    }

    // A game in progress with the cat on `cat`; the view shows the board, as before any click.
    void SetUpBoard(int cat, const std::vector<int>& blocked, CellCode pose = CatDownLeft)
    {
        state.Board.Fill(Free);
        for (int cell : blocked) state.Board[cell] = Blocked;
        if (cat != 0) state.Board[cat] = pose;
        state.CatCell = static_cast<Int16>(cat);
        state.Shown = state.Board;
        repaints = 0;
    }

    int BlockedCount() const
    {
        int count = 0;
        for (Int16 code : state.Board) count += code == Blocked ? 1 : 0;
        return count;
    }

    int CatCodeCount() const
    {
        int count = 0;
        for (Int16 code : state.Board) count += IsCatCode(code) ? 1 : 0;
        return count;
    }

    // After one of the movers: the cat stands on `to` facing `pose`, `from` is free, no other
    // cell changed, and nothing was repainted, which is the turn's job.
    void ExpectCatStepped(const CellArray& before, int from, int to, CellCode pose) const
    {
        EXPECT_EQ(state.CatCell, to) << "from cell " << from;
        EXPECT_EQ(state.Board[to], pose) << "the cat faces the way it moved";
        EXPECT_EQ(state.Board[from], Free) << "the cell the cat left is free";
        EXPECT_EQ(CatCodeCount(), 1);
        for (int cell = 1; cell <= CellCount; ++cell) {
            if (cell != from && cell != to) {
                EXPECT_EQ(state.Board[cell], before[cell]) << "cell " << cell;
            }
        }
        EXPECT_EQ(repaints, 0) << "the mover leaves the repaint to the turn";
    }

    ScriptedRandom random{ScriptedRandom::PastTheScript::FailTheTest};
    CountingGame game{random};
    GameState& state = game.state;
    GameRules& rules = game.rules;
    int& repaints = game.repaints;
};

}  // namespace tamrivo::test
