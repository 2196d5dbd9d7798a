// SPDX-License-Identifier: MIT
// Draws stay inside their range at both ends; the game's own generator stays in [0, 1).
#include "rules_fixture.h"

#include "rules/random_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>

namespace tamrivo::test {
namespace {

struct DrawCase {
    float u;
    int n;
    int base;
    int expected;
};

void PrintTo(const DrawCase& c, std::ostream* out) { *out << "u = " << c.u << ", n = " << c.n; }

class DrawRange : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawRange, FloorOfUTimesNPlusBase)
{
    const DrawCase c = GetParam();
    ScriptedRandom random{ScriptedRandom::PastTheScript::FailTheTest};
    random.Script({c.u});
    EXPECT_EQ(Draw(random, c.n, c.base), c.expected)
        << "u = " << c.u << ", n = " << c.n << ", base = " << c.base;
    EXPECT_EQ(random.Unused(), 0u) << "a draw must take exactly one value";
}

// A u just below 1 must never round up to n: that would be a 7th neighbour, a 13th count
// step or cell 122.
INSTANTIATE_TEST_SUITE_P(RangeEnds, DrawRange,
                         ::testing::Values(DrawCase{0.0f, 6, 1, 1}, DrawCase{TopU, 6, 1, 6},
                                           DrawCase{0.0f, 12, 3, 3}, DrawCase{TopU, 12, 3, 14},
                                           DrawCase{0.0f, 121, 1, 1}, DrawCase{TopU, 121, 1, 121},
                                           DrawCase{TopU, 1, 1, 1}, DrawCase{0.5f, 6, 1, 4},
                                           DrawCase{0.5f, 121, 1, 61}));

struct UnitCase {
    std::uint32_t bits;
    float u;
};

TEST(TimeOfDayRandom, StaysInsideTheHalfOpenUnitInterval)
{
    constexpr std::uint32_t Largest = std::mt19937::max();
    static_assert(Largest == 0xffff'ffffu);
    // The ends of the engine's range, and the low bits that a float's mantissa cannot hold,
    // which must be dropped, never rounded up.
    constexpr UnitCase cases[] = {
        {0, 0.0f},
        {0xff, 0.0f},
        {0x100, 0x1p-24f},
        {0x8000'0000u, 0.5f},
        {Largest - 0xff, 1.0f - 0x1p-24f},
        {Largest, 1.0f - 0x1p-24f},
    };
    for (const UnitCase& c : cases) {
        EXPECT_EQ(UnitFromBits(c.bits), c.u) << "bits 0x" << std::hex << c.bits;
    }
    EXPECT_LT(UnitFromBits(Largest), 1.0f) << "the largest engine output must give a u below 1";
}

TEST(TimeOfDayRandom, ComesCloseToBothEndsInWholeStepsOf2ToTheMinus24)
{
    TimeOfDayRandom random(43210.5);
    float least = 1.0f;
    float greatest = 0.0f;
    for (int i = 0; i < 2'000'000; ++i) {
        const float u = random.NextUniform();
        ASSERT_GE(u, 0.0f) << "draw #" << i << " was negative";
        ASSERT_LT(u, 1.0f) << "draw #" << i << " reached 1";
        // Whole steps show that the generator's values go through UnitFromBits.
        const float steps = std::ldexp(u, 24);
        ASSERT_EQ(steps, std::floor(steps)) << "draw #" << i << " = " << u << " is finer than 2^-24";
        least = std::min(least, u);
        greatest = std::max(greatest, u);
    }
    // Two million values should come close to both ends; a generator stuck in half the
    // interval would not.
    EXPECT_LT(least, 1e-4f);
    EXPECT_GT(greatest, 1.0f - 1e-4f);
}

TEST(TimeOfDayRandom, SameSeedGivesSameSequence)
{
    TimeOfDayRandom first(3600.25);
    TimeOfDayRandom second(3600.25);
    TimeOfDayRandom other(3600.26);
    int differences = 0;
    for (int i = 0; i < 1000; ++i) {
        const float u = first.NextUniform();
        ASSERT_EQ(u, second.NextUniform()) << "two generators with one seed parted at draw #" << i;
        differences += u != other.NextUniform() ? 1 : 0;
    }
    EXPECT_GT(differences, 900) << "a seed 10 ms later should give a different game";
}

TEST(TimeOfDayRandom, DrawsEveryCellOfTheBoard)
{
    TimeOfDayRandom random(12.0);
    std::array<int, CellCount + 2> hits{};
    for (int i = 0; i < 121'000; ++i) {
        const int cell = Draw(random, CellCount, 1);
        ASSERT_TRUE(IsCellIndex(cell)) << "drew cell " << cell;
        ++hits[cell];
    }
    for (int cell = 1; cell <= CellCount; ++cell) {
        EXPECT_GT(hits[cell], 700) << "cell " << cell << " is drawn far less often than 1 in 121";
        EXPECT_LT(hits[cell], 1300) << "cell " << cell << " is drawn far more often than 1 in 121";
    }
}

}  // namespace
}  // namespace tamrivo::test
