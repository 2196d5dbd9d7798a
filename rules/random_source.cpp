// SPDX-License-Identifier: MIT
#include "random_source.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace tamrivo {

int Draw(RandomSource& random, int n, int base)
{
    const double u = random.NextUniform();
    return static_cast<int>(std::floor(u * n)) + base;
}

TimeOfDayRandom::TimeOfDayRandom() : TimeOfDayRandom(SecondsSinceMidnight()) {}

TimeOfDayRandom::TimeOfDayRandom(double secondsSinceMidnight)
{
    // Microseconds since midnight need more than 32 bits, so both halves go into the seed.
    const auto micros = static_cast<std::uint64_t>(secondsSinceMidnight * 1e6);
    std::seed_seq seed{static_cast<std::uint32_t>(micros), static_cast<std::uint32_t>(micros >> 32)};
    engine_.seed(seed);
}

float TimeOfDayRandom::NextUniform()
{
    // Not std::generate_canonical<float>, which can return exactly 1.0 with this engine.
    return UnitFromBits(engine_());
}

double SecondsSinceMidnight()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // std::localtime shares one buffer between calls; the seed is read once, on one thread.
    const std::tm local = *std::localtime(&seconds);
    const double fraction = duration<double>(now - system_clock::from_time_t(seconds)).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace tamrivo
