// SPDX-License-Identifier: MIT
// A random source whose next values a test can choose; unscripted draws come from a fixed seed.
#pragma once

#include "rules/random_source.h"

#include <deque>
#include <vector>

namespace tamrivo::test {

class ScriptedRandom final : public RandomSource {
public:
    void Script(const std::vector<float>& values) { next_.insert(next_.end(), values.begin(), values.end()); }

    bool Exhausted() const { return next_.empty(); }

    float NextUniform() override
    {
        if (next_.empty()) return fallback_.NextUniform();
        const float u = next_.front();
        next_.pop_front();
        return u;
    }

    // The generator that serves unscripted draws, so a test can replay what comes next.
    const TimeOfDayRandom& Fallback() const { return fallback_; }

private:
    std::deque<float> next_;
    TimeOfDayRandom fallback_{12345.678};
};

}  // namespace tamrivo::test
