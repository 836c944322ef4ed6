#include "geometry/tree/ray_order.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace geometry::tree {

namespace {

// Bits per axis: the origin's cell in the scene and the direction's cell
// (each component over the greatest); with the 3 sign bits, 42 bits: four
// passes of an 11-bit radix sort.
constexpr int origin_bits = 5;
constexpr int direction_bits = 8;
constexpr int key_bits = 3 + 3 * (origin_bits + direction_bits);
constexpr int digit = 11;
constexpr int passes = (key_bits + digit - 1) / digit;
constexpr std::size_t buckets = std::size_t{1} << digit;

// v in [-1, 1] (clamped; NaN to 0) as a cell number of `bits` bits.
std::uint64_t cell(double v, int bits) {
    const double cells = std::ldexp(1.0, bits);
    const double at = (v + 1.0) * 0.5 * cells;
    // Guard: the clamp also takes NaN (both comparisons false) to cell 0.
    const double kept = at >= 0.0 ? (at < cells ? at : cells - 1.0) : 0.0;
    return static_cast<std::uint64_t>(kept);  // truncation: the cell's floor
}

// The low 21 bits of x spread to every third bit.
std::uint64_t spread(std::uint64_t x) {
    x &= 0x1fffffU;
    x = (x | x << 32U) & 0x1f00000000ffffU;
    x = (x | x << 16U) & 0x1f0000ff0000ffU;
    x = (x | x << 8U) & 0x100f00f00f00f00fU;
    x = (x | x << 4U) & 0x10c30c30c30c30c3U;
    x = (x | x << 2U) & 0x1249249249249249U;
    return x;
}

// The bits of x, y, z interleaved, x lowest (a Morton code).
std::uint64_t interleaved(std::uint64_t x, std::uint64_t y, std::uint64_t z) {
    return spread(x) | spread(y) << 1U | spread(z) << 2U;
}

std::uint64_t key(const Ray& ray, double inverse_scale) {
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    // Step: the octant, by the sign bits (so that -0 goes with negative directions).
    const std::uint64_t octant =
        (std::signbit(d[0]) ? 1U : 0U) | (std::signbit(d[1]) ? 2U : 0U) | (std::signbit(d[2]) ? 4U : 0U);
    // Step: the origin's cell in the scene's cube, and the direction's over
    // its greatest component (a zero direction, which finds nothing, in cell 0).
    const double longest = std::max(std::fabs(d[0]), std::max(std::fabs(d[1]), std::fabs(d[2])));
    const double inverse_longest = longest > 0.0 ? 1.0 / longest : 0.0;
    const std::uint64_t at =
        interleaved(cell(o[0] * inverse_scale, origin_bits), cell(o[1] * inverse_scale, origin_bits),
                    cell(o[2] * inverse_scale, origin_bits));
    const std::uint64_t towards = interleaved(cell(d[0] * inverse_longest, direction_bits),
                                              cell(d[1] * inverse_longest, direction_bits),
                                              cell(d[2] * inverse_longest, direction_bits));
    return octant << (3U * (origin_bits + direction_bits)) | at << (3U * direction_bits) | towards;
}

}  // namespace

std::vector<std::uint32_t> ray_order(const Ray* rays, std::size_t n, double scale) {
    // Step: each ray's key, and every pass's digit counts in one sweep (scale
    // 0, a scene nothing can hit, puts every origin in one cell).
    const double inverse_scale = scale > 0.0 ? 1.0 / scale : 1.0;
    std::vector<std::uint64_t> keys(n), keys_next(n);
    std::vector<std::uint32_t> order(n), order_next(n);
    std::vector<std::size_t> start(passes * buckets, 0);
    const auto bucket = [](std::uint64_t k, int pass) {
        return static_cast<std::size_t>((k >> static_cast<unsigned>(pass * digit)) & (buckets - 1U));
    };
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = key(rays[i], inverse_scale);
        order[i] = static_cast<std::uint32_t>(i);
        for (int pass = 0; pass < passes; ++pass) {
            ++start[static_cast<std::size_t>(pass) * buckets + bucket(keys[i], pass)];
        }
    }
    // Step: a least-significant-digit radix sort, stable.
    for (int pass = 0; pass < passes; ++pass) {
        std::size_t* first = start.data() + static_cast<std::size_t>(pass) * buckets;
        std::size_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            const std::size_t count = first[b];
            first[b] = sum;
            sum += count;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = first[bucket(keys[i], pass)]++;
            keys_next[at] = keys[i];
            order_next[at] = order[i];
        }
        keys.swap(keys_next);
        order.swap(order_next);
    }
    return order;
}

}  // namespace geometry::tree
