#pragma once

// What the fuzz targets share: reading floats from the input, failing loudly
// on a broken invariant, comparing records by their bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/geometry.hpp"

namespace fuzz_input {

inline void require(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", invariant);
        std::abort();
    }
}

template <typename T>
bool same_bytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Four input bytes, least significant first, as a float: the seeds are
// written that way and mean the same rays on a big-endian host.
inline float float_from_bytes(const std::uint8_t* bytes) {
    const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8U |
                               std::uint32_t{bytes[2]} << 16U | std::uint32_t{bytes[3]} << 24U;
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// NaNs with payloads no routine produces, so an untouched output is seen by its bits.
inline geometry::Ray ray_sentinel() {
    const std::uint32_t words[6] = {0x7FC0BEEF, 0xFFC0DEAD, 0x7FA00001, 0x7FC0BEEF, 0xFFC0DEAD, 0x7FA00001};
    geometry::Ray ray{};
    std::memcpy(&ray, words, sizeof ray);
    return ray;
}

// The same NaNs, and a seventh word, for a hit.
inline geometry::Hit hit_sentinel() {
    const std::uint32_t words[7] = {0x7FC0BEEF, 0xFFC0DEAD, 0x7FA00001, 0x7FC0BEEF, 0xFFC0DEAD, 0x7FA00001, 0x1234};
    geometry::Hit hit{};
    std::memcpy(&hit, words, sizeof hit);
    return hit;
}

}  // namespace fuzz_input
