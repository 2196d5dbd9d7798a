// SPDX-License-Identifier: MIT
// A game without a window: its repaint does what the board view does and counts the calls.
#pragma once

#include "rules/game_state.h"

namespace tamrivo::test {

// Shown catches up with Board at every repaint, as the board view makes it, so a test can check
// that the rules repaint after their last change. Holds a pointer to itself: not copied or moved.
struct CountingGame {
    explicit CountingGame(RandomSource& random) : rules(state, random, [this] { Repaint(); }) {}
    CountingGame(const CountingGame&) = delete;
    CountingGame& operator=(const CountingGame&) = delete;

    void Repaint()
    {
        state.Shown = state.Board;
        ++repaints;
    }

    GameState state;
    int repaints = 0;
    GameRules rules;
};

}  // namespace tamrivo::test
