// SPDX-License-Identifier: MIT
// The fuzz input read from both ends: commands from the front, random values from the back.
#pragma once

#include "rules/random_source.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tamrivo::fuzz {

// Reading the two kinds of data from opposite ends keeps a mutation of one from shifting the
// other: an extra click does not change which random values the cat gets. The script is over
// when the two ends meet.
class ByteScript {
public:
    ByteScript(const std::uint8_t* data, std::size_t size) : data_(data), back_(size) {}

    bool Exhausted() const { return front_ >= back_; }

    std::optional<std::uint8_t> TakeFront()
    {
        if (Exhausted()) return std::nullopt;
        return data_[front_++];
    }

    std::optional<std::uint16_t> TakeFront16()
    {
        if (back_ - front_ < 2) return std::nullopt;
        const auto low = data_[front_++];
        const auto high = data_[front_++];
        return static_cast<std::uint16_t>(low | high << 8);
    }

    // A 24-bit value from the back, or nothing when fewer than three bytes are left.
    std::optional<std::uint32_t> TakeBack24()
    {
        if (back_ - front_ < 3) return std::nullopt;
        back_ -= 3;
        return static_cast<std::uint32_t>(data_[back_] | data_[back_ + 1] << 8 | data_[back_ + 2] << 16);
    }

private:
    const std::uint8_t* data_;
    std::size_t front_ = 0;
    std::size_t back_;
};

inline constexpr std::uint32_t UnitSteps = 1u << 24;  // u = v / 2^24, exact in a float

// Hands the rules u = v * 2^-24 for 24-bit values v taken from the script, so both u = 0 and
// u = 1 - 2^-24 occur. Every value handed out is logged, so the checks can replay the draws.
//
// Once the script runs dry it cannot simply return 0: a new game's scatter would then draw
// cell 1 forever once cell 1 is blocked. Instead it walks the cells in order, which always
// lets a scatter finish; the fuzzer stops at the end of the step that ran dry.
class ScriptedUniform final : public RandomSource {
public:
    explicit ScriptedUniform(ByteScript& script) : script_(script) {}

    float NextUniform() override
    {
        std::uint32_t v = 0;
        if (const auto scripted = script_.TakeBack24()) {
            v = *scripted;
        } else {
            ranDry_ = true;
            const std::uint64_t cell = fallbackDrawn_++ % 121;
            v = static_cast<std::uint32_t>((cell * UnitSteps + UnitSteps / 2) / 121);
        }
        drawn_.push_back(v);
        return static_cast<float>(v) * 0x1p-24f;
    }

    // The values drawn since the last ClearLog, oldest first.
    const std::vector<std::uint32_t>& Log() const { return drawn_; }
    void ClearLog() { drawn_.clear(); }

    bool RanDry() const { return ranDry_; }

private:
    ByteScript& script_;
    std::vector<std::uint32_t> drawn_;
    std::uint64_t fallbackDrawn_ = 0;
    bool ranDry_ = false;
};

// floor(u * n) + 1 for u = v / 2^24, in integers, so it does not share the rules' arithmetic.
constexpr int Rank(std::uint32_t v, int n)
{
    return static_cast<int>((static_cast<std::uint64_t>(v) * static_cast<std::uint64_t>(n)) >> 24) + 1;
}

}  // namespace tamrivo::fuzz
