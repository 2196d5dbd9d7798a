// SPDX-License-Identifier: MIT
// Where the rules get their randomness: one uniform value in [0, 1) per draw.
#pragma once

#include <cstdint>
#include <random>

namespace tamrivo {

class RandomSource {
public:
    virtual ~RandomSource() = default;

    // The next value u, with 0 <= u < 1.
    virtual float NextUniform() = 0;
};

// u from 32 random bits. The top 24 fill a float's mantissa exactly, so the largest u is
// 1 - 2^-24, never 1: all 32 bits would round up to exactly 1 for the largest outputs.
constexpr float UnitFromBits(std::uint32_t bits) { return static_cast<float>(bits >> 8) * 0x1p-24f; }

// floor(u * n) + base from one fresh value. The product is formed in double, where it is
// exact for a float u and n < 2^29, so a u just below 1 can never round up to n.
int Draw(RandomSource& random, int n, int base);

// The game's own generator, seeded once from the time of day.
class TimeOfDayRandom final : public RandomSource {
public:
    // Seeds from the local time of day, in seconds since midnight with their fraction.
    TimeOfDayRandom();
    explicit TimeOfDayRandom(double secondsSinceMidnight);

    float NextUniform() override;

private:
    std::mt19937 engine_;
};

double SecondsSinceMidnight();

}  // namespace tamrivo
