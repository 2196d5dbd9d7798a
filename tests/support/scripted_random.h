// SPDX-License-Identifier: MIT
// A random source that hands out the values a test chose, in order.
#pragma once

#include "rules/random_source.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace tamrivo::test {

class ScriptedRandom final : public RandomSource {
public:
    // What a draw past the end of the script does.
    enum class PastTheScript {
        UseFallback,  // takes the next value of a generator with a fixed seed
        FailTheTest,  // fails the running test, so a script of n values proves at most n draws
    };

    explicit ScriptedRandom(PastTheScript past = PastTheScript::UseFallback);

    void Script(const std::vector<float>& values);

    float NextUniform() override;

    bool Exhausted() const { return next_.empty(); }
    std::size_t Unused() const { return next_.size(); }
    int Drawn() const { return drawn_; }

    // The generator that serves unscripted draws, so a test can replay what comes next.
    const TimeOfDayRandom& Fallback() const;

private:
    std::deque<float> next_;
    std::optional<TimeOfDayRandom> fallback_;
    int drawn_ = 0;
};

}  // namespace tamrivo::test
