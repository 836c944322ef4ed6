#include "geometry/tree/ray_order.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace geometry::tree {

namespace {

// Bits per axis: the origin's cell in the scene, the direction's cell
// (each component over the greatest), 6 and 10, with 3 sign bits 51 in all.
constexpr int origin_bits = 6;
constexpr int direction_bits = 10;

// v in [-1, 1] (clamped; NaN to 0) as a cell number of `bits` bits.
std::uint64_t cell(double v, int bits) {
    const double cells = std::ldexp(1.0, bits);
    const double at = std::floor((v + 1.0) * 0.5 * cells);
    // Guard: the clamp also takes NaN (both comparisons false) to cell 0.
    const double kept = at >= 0.0 ? (at < cells ? at : cells - 1.0) : 0.0;
    return static_cast<std::uint64_t>(kept);
}

// The bits of x, y, z interleaved (x lowest), `bits` of each.
std::uint64_t interleaved(std::uint64_t x, std::uint64_t y, std::uint64_t z, int bits) {
    std::uint64_t code = 0;
    for (int b = 0; b < bits; ++b) {
        const auto at = static_cast<unsigned>(3 * b);
        code |= ((x >> b) & 1U) << at | ((y >> b) & 1U) << (at + 1U) | ((z >> b) & 1U) << (at + 2U);
    }
    return code;
}

std::uint64_t key(const Ray& ray, double scale) {
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    // Step: the octant, by the sign bits (so that -0 goes with negative directions).
    const std::uint64_t octant =
        (std::signbit(d[0]) ? 1U : 0U) | (std::signbit(d[1]) ? 2U : 0U) | (std::signbit(d[2]) ? 4U : 0U);
    // Step: the origin's cell in the scene's cube, and the direction's over its greatest component.
    const double longest = std::max(std::fabs(d[0]), std::max(std::fabs(d[1]), std::fabs(d[2])));
    std::uint64_t oc[3], dc[3];
    for (int i = 0; i < 3; ++i) {
        oc[i] = cell(o[i] / scale, origin_bits);
        // Guard: a zero direction (a ray that finds nothing) has no greatest component to divide by.
        dc[i] = cell(longest > 0.0 ? d[i] / longest : 0.0, direction_bits);
    }
    return octant << (3 * (origin_bits + direction_bits)) |
           interleaved(oc[0], oc[1], oc[2], origin_bits) << (3 * direction_bits) |
           interleaved(dc[0], dc[1], dc[2], direction_bits);
}

}  // namespace

std::vector<std::uint32_t> ray_order(const Ray* rays, std::size_t n, double scale) {
    // Step: each ray's key (scale 0, a scene nothing can hit, puts every origin in one cell).
    const double over = scale > 0.0 ? scale : 1.0;
    std::vector<std::uint64_t> keys(n), keys_next(n);
    std::vector<std::uint32_t> order(n), order_next(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = key(rays[i], over);
        order[i] = static_cast<std::uint32_t>(i);
    }
    // Step: a least-significant-digit radix sort, 11 bits a pass, stable.
    constexpr int digit = 11;
    constexpr int key_bits = 3 + 3 * (origin_bits + direction_bits);
    for (int shift = 0; shift < key_bits; shift += digit) {
        std::array<std::size_t, (1U << digit) + 1> start{};
        const auto bucket = [&](std::uint64_t k) {
            return static_cast<std::size_t>((k >> static_cast<unsigned>(shift)) & ((1U << digit) - 1U));
        };
        for (std::size_t i = 0; i < n; ++i) {
            ++start[bucket(keys[i]) + 1];
        }
        for (std::size_t b = 1; b < start.size(); ++b) {
            start[b] += start[b - 1];
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = start[bucket(keys[i])]++;
            keys_next[at] = keys[i];
            order_next[at] = order[i];
        }
        keys.swap(keys_next);
        order.swap(order_next);
    }
    return order;
}

}  // namespace geometry::tree
