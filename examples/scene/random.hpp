#pragma once

#include <cstdint>

// A small permuted congruential generator (64-bit state, 32-bit output):
// integer arithmetic only, so every target draws the same numbers.
class Random {
public:
    explicit Random(std::uint64_t seed) {
        next();
        state_ += seed;
        next();
    }

    std::uint32_t next() {
        const std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto mixed = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
        const auto rotation = static_cast<std::uint32_t>(old >> 59U);
        return (mixed >> rotation) | (mixed << ((32U - rotation) & 31U));
    }

    // A float in [0, 1): the top 24 bits, exact in single precision, times 2^-24.
    float uniform() { return static_cast<float>(next() >> 8U) * 0x1p-24F; }

private:
    std::uint64_t state_ = 0;
};
