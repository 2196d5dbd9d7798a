// SPDX-License-Identifier: MIT
// Whether a test that lacks what it needs fails instead of skipping.
#pragma once

#include <cstdlib>

namespace tamrivo::testing {

// CI's machines have every tool the tests use, so there a missing one is a fault to report, not
// a reason to skip; TAMRIVO_FAIL_ON_SKIP (any value) says so.
inline bool SkipsAreFailures()
{
    return std::getenv("TAMRIVO_FAIL_ON_SKIP") != nullptr;
}

}  // namespace tamrivo::testing
