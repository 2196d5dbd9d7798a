// SPDX-License-Identifier: MIT
#include "scripted_random.h"

#include <gtest/gtest.h>

#include <cassert>

namespace tamrivo::test {

// Scripted values queue up and are drawn from the front; once the queue is empty, draws come from
// the seeded fallback or, where none was made, fail the test and return 0.
ScriptedRandom::ScriptedRandom(PastTheScript past)
{
    if (past == PastTheScript::UseFallback) fallback_.emplace(12345.678);
}

void ScriptedRandom::Script(const std::vector<float>& values)
{
    next_.insert(next_.end(), values.begin(), values.end());
}

float ScriptedRandom::NextUniform()
{
    // Counting first makes the failure message right: after two scripted values it names draw 3.
    ++drawn_;
    if (!next_.empty()) {
        const float u = next_.front();
        next_.pop_front();
        return u;
    }
    if (fallback_) return fallback_->NextUniform();
    ADD_FAILURE() << "the rules drew random value #" << drawn_ << " but only " << drawn_ - 1 << " were scripted";
    return 0.0f;
}

const TimeOfDayRandom& ScriptedRandom::Fallback() const
{
    assert(fallback_ && "a strict script has no fallback generator");
    return *fallback_;
}

}  // namespace tamrivo::test
