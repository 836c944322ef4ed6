#pragma once

// The batch forms against the one-ray loop, shared by the batch and tree
// tests: the intervals a ray is tried with, batches of rays that each carry
// their own, and the check of what a batch writes, ray by ray, by bits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "float_bits.hpp"
#include "geometry/geometry.hpp"

namespace test_support {

// The whole line, t > 0, empty, NaN and infinite ones, and, where the loop
// finds a hit at t over (-inf, inf) or (0, inf), intervals that end at t's
// float and its neighbours on either side, at the far end (the hit itself
// or nothing) and at the near end (the next root or sphere).  `all` false:
// the first two only.
inline std::vector<std::pair<float, float>> intervals_for(const geometry::Ray& ray,
                                                          const std::vector<geometry::Sphere>& spheres,
                                                          bool all = true) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::pair<float, float>> out = {{0.0F, inf}, {-inf, inf}};
    if (!all) {
        return out;
    }
    out.insert(out.end(),
               {{1.0F, 1.0F}, {2.0F, 1.0F}, {nan, inf}, {0.0F, nan}, {nan, nan}, {-inf, -inf}, {inf, inf}});
    for (const float t_min : {-inf, 0.0F}) {
        geometry::Hit hit{};
        std::size_t index = 0;
        if (geometry::closest_hit(ray, spheres.data(), spheres.size(), t_min, inf, hit, index) == 1) {
            const float t = hit.t;
            for (const float end : {std::nextafter(t, -inf), t, std::nextafter(t, inf)}) {
                out.emplace_back(t_min, end);
                out.emplace_back(end, inf);
            }
        }
    }
    return out;
}

// Every ray with every interval intervals_for gives it, one after another:
// a batch whose neighbouring rays have different intervals.
struct PerRay {
    std::vector<geometry::Ray> rays;
    std::vector<float> t_min, t_max;
};

inline PerRay per_ray(const geometry::Ray* rays, std::size_t n, const std::vector<geometry::Sphere>& spheres,
                      bool all = true) {
    PerRay out;
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto& [t_min, t_max] : intervals_for(rays[i], spheres, all)) {
            out.rays.push_back(rays[i]);
            out.t_min.push_back(t_min);
            out.t_max.push_back(t_max);
        }
    }
    return out;
}

// One batch: closest_hit's hits, index and found, and occluded's flags, for
// rays[0..n), ray i over (t_min[i], t_max[i]); the caller picks the forms
// (scalar bounds, when all are equal, or per ray; the array or a tree).
using BatchForms =
    std::function<void(const geometry::Ray* rays, std::size_t n, const float* t_min, const float* t_max,
                       geometry::Hit* hits, std::size_t* index, int* found, int* occluded)>;

constexpr std::size_t guard_index = 54321;
constexpr int guard_found = -7;

// What the one-ray closest_hit over the array gives for rays[0..n), ray i
// over (t_min[i], t_max[i]): its result, and its outputs where it finds a hit
// (sentinel_hit and guard_index where it does not).  Worked out once, then
// held against the batch on every target; the one-ray occluded over the
// array is checked against it here.
struct LoopAnswers {
    std::vector<geometry::Hit> hits;
    std::vector<std::size_t> index;
    std::vector<int> found;
};

inline LoopAnswers loop_answers(const geometry::Ray* rays, std::size_t n, const float* t_min, const float* t_max,
                                const std::vector<geometry::Sphere>& spheres) {
    LoopAnswers out{std::vector<geometry::Hit>(n, sentinel_hit), std::vector<std::size_t>(n, guard_index),
                    std::vector<int>(n, 0)};
    for (std::size_t i = 0; i < n; ++i) {
        out.found[i] = geometry::closest_hit(rays[i], spheres.data(), spheres.size(), t_min[i], t_max[i],
                                             out.hits[i], out.index[i]);
        EXPECT_EQ(geometry::occluded(rays[i], spheres.data(), spheres.size(), t_min[i], t_max[i]), out.found[i])
            << "the one-ray occluded, ray " << i << " " << describe(rays[i]);
    }
    return out;
}

// Runs `batch` with one guard record on each side of every output, and
// checks element i by its bits against loop's answer for ray `first + i`:
// found[i] and occluded[i] are its result; hits[i] and index[i] its
// outputs, or untouched where it finds nothing.
inline void expect_batch_is(const BatchForms& batch, const geometry::Ray* rays, std::size_t n,
                            const float* t_min, const float* t_max, const LoopAnswers& loop,
                            std::size_t first = 0) {
    std::vector<geometry::Hit> hits(n + 2, sentinel_hit);
    std::vector<std::size_t> index(n + 2, guard_index);
    std::vector<int> found(n + 2, guard_found);
    std::vector<int> occluded(n + 2, guard_found);
    batch(rays, n, t_min, t_max, hits.data() + 1, index.data() + 1, found.data() + 1, occluded.data() + 1);
    for (const std::size_t guard : {std::size_t{0}, n + 1}) {
        ASSERT_TRUE(same_bits(sentinel_hit, hits[guard]) && index[guard] == guard_index &&
                    found[guard] == guard_found && occluded[guard] == guard_found)
            << "a guard record written, " << (guard == 0 ? "before" : "after") << " the batch of " << n;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = first + i;
        ASSERT_TRUE(found[i + 1] == loop.found[k] && same_bits(loop.hits[k], hits[i + 1]) &&
                    index[i + 1] == loop.index[k] && occluded[i + 1] == loop.found[k])
            << "ray " << i << " " << describe(rays[i]) << " over (" << describe(t_min[i]) << ", "
            << describe(t_max[i]) << "): found " << found[i + 1] << " index " << index[i + 1] << " "
            << describe(hits[i + 1]) << " occluded " << occluded[i + 1] << "; loop " << loop.found[k]
            << " index " << loop.index[k] << " " << describe(loop.hits[k]);
    }
}

// Rays with their intervals and the loop's answers for them, worked out once.
struct Checked {
    std::vector<geometry::Ray> rays;
    std::vector<float> t_min, t_max;
    LoopAnswers loop;
};

inline Checked checked(std::vector<geometry::Ray> rays, std::vector<float> t_min, std::vector<float> t_max,
                       const std::vector<geometry::Sphere>& spheres) {
    LoopAnswers loop = loop_answers(rays.data(), rays.size(), t_min.data(), t_max.data(), spheres);
    return {std::move(rays), std::move(t_min), std::move(t_max), std::move(loop)};
}

// Every ray over one interval.
inline Checked checked(const geometry::Ray* rays, std::size_t n, float t_min, float t_max,
                       const std::vector<geometry::Sphere>& spheres) {
    return checked(std::vector<geometry::Ray>(rays, rays + n), std::vector<float>(n, t_min),
                   std::vector<float>(n, t_max), spheres);
}

// Every ray with each of the intervals intervals_for gives it, one after another.
inline Checked checked_per_ray(const geometry::Ray* rays, std::size_t n,
                               const std::vector<geometry::Sphere>& spheres, bool all = true) {
    PerRay pairs = per_ray(rays, n, spheres, all);
    return checked(std::move(pairs.rays), std::move(pairs.t_min), std::move(pairs.t_max), spheres);
}

// The batch over all of `c`'s rays.
inline void expect_batch_is(const BatchForms& batch, const Checked& c) {
    expect_batch_is(batch, c.rays.data(), c.rays.size(), c.t_min.data(), c.t_max.data(), c.loop);
}

}  // namespace test_support
