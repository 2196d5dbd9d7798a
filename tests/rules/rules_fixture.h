// SPDX-License-Identifier: MIT
// Shared test scaffolding: a strictly scripted random source and a game with a counting repaint.
#pragma once

#include "rules/game_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <vector>

namespace tamrivo::test {

// The largest float below 1: the top of every draw's range.
inline const float TopU = std::nextafter(1.0f, 0.0f);

// The value of u that draws rank k (1..n) from n choices, taken from the middle of its slot.
inline float RankU(int k, int n) { return (static_cast<float>(k) - 0.5f) / static_cast<float>(n); }

// The value of u that draws cell c (1..121) in a new game's scatter.
inline float CellU(int cell) { return RankU(cell, CellCount); }

// Hands out exactly the values it was given. Asking for one more fails the test, so a test
// that scripts n values also proves that no more than n draws were made.
class ScriptedRandom final : public RandomSource {
public:
    void Script(const std::vector<float>& values) { next_.insert(next_.end(), values.begin(), values.end()); }

    float NextUniform() override
    {
        ++drawn_;
        if (next_.empty()) {
            ADD_FAILURE() << "the rules drew random value #" << drawn_ << " but only "
                          << drawn_ - 1 << " were scripted";
            return 0.0f;
        }
        const float u = next_.front();
        next_.pop_front();
        return u;
    }

    std::size_t Unused() const { return next_.size(); }
    int Drawn() const { return drawn_; }

private:
    std::deque<float> next_;
    int drawn_ = 0;
};

// A game whose repaint does what the board view does (Shown catches up with Board) and counts
// how often it was asked. Every scripted value must be used by the end of the test.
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

    GameState state;
    ScriptedRandom random;
    int repaints = 0;
    GameRules rules{state, random, [this] {
                        state.Shown = state.Board;
                        ++repaints;
                    }};
};

}  // namespace tamrivo::test
