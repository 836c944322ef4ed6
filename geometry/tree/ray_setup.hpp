#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

#include "geometry/geometry.hpp"

// What the slab test needs of one ray, formed once per ray, in double.
// docs/sphere-tree.md proves the test conservative with these constants.
namespace geometry::tree {

// The padding's factor: every box grows by sigma = pad_factor * (|o|_inf +
// scale) on each side, where scale bounds |centre component| + radius over
// the spheres (TreeData::scale).  More than twice what the exact path's
// slack and the slab test's roundings need together (docs/sphere-tree.md,
// lemmas 2 and 3).
constexpr double pad_factor = 0x1p-20;

// A slab's planes on each axis, for one ray or a group: the box rows of the
// near and far planes (Node::box) and the offsets a plane p is measured
// from (the slab's t from p - offset).
struct SlabPlanes {
    double near_offset[3], far_offset[3];
    std::size_t near_row[3], far_row[3];

    // Axis i, d_i's sign bit `negative` (so that -0 goes with negative
    // directions); `below` the offset for a lower plane, `above` for an upper.
    void set(std::size_t i, bool negative, double below, double above) {
        near_row[i] = negative ? 3 + i : i;
        far_row[i] = negative ? i : 3 + i;
        near_offset[i] = negative ? above : below;
        far_offset[i] = negative ? below : above;
    }
};

struct RaySetup : SlabPlanes {
    double inv[3];  // 1 / d_i, +-inf for a component +-0: a plane p gives the slab's t = (p - offset) * inv
    double t_min;
    // The same terms rounded to float, for the slab test in float lanes
    // (tree_lanes-inl.h), set where `narrow`: the ray's components and
    // reach lie where that test's bounds hold (narrow_slabs_hold).
    bool narrow;
    float narrow_inv[3], narrow_near_offset[3], narrow_far_offset[3];
};

// The float slab test's bounds (docs/sphere-tree.md, lemma 3f) hold for a
// ray whose reach |o|_inf + scale and nonzero direction components all lie
// in [2^-60, 2^60]: no float there overflows, 1/d_i and sigma are normal
// floats, and an underflowed t moves its plane by far less than sigma.
constexpr double narrow_least = 0x1p-60;
constexpr double narrow_greatest = 0x1p60;

inline bool narrow_slabs_hold(double reach, const float (&d)[3]) {
    const auto within = [](double v) { return v >= narrow_least && v <= narrow_greatest; };
    bool hold = within(reach);
    for (float c : d) {
        hold = hold && (c == 0.0F || within(std::fabs(double{c})));
    }
    return hold;
}

// The least float not below v (+inf beyond the greatest float): a float
// bound compared with it keeps every bound "<= v" would keep.
inline float float_not_below(double v) {
    if (!(v <= double{std::numeric_limits<float>::max()})) {
        return std::numeric_limits<float>::infinity();  // the cast would be undefined
    }
    const auto f = static_cast<float>(v);
    return double{f} < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

inline RaySetup ray_setup(const Ray& ray, double scale, float t_min) {
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    // Step: sigma, rounded up by a factor the proof's margin covers.
    const double reach =
        std::fmax(std::fabs(double{o[0]}), std::fmax(std::fabs(double{o[1]}), std::fabs(double{o[2]})));
    const double sigma = pad_factor * (reach + scale);
    RaySetup s{};
    for (std::size_t i = 0; i < 3; ++i) {
        // 1/+-0 is +-inf: the slab then holds every t or none (a NaN product,
        // a plane through the origin, is passed over by the comparisons).
        // Written out, since the sanitizer may trap a division by zero.
        s.inv[i] = d[i] == 0.0F ? std::copysign(std::numeric_limits<double>::infinity(), double{d[i]})
                                : 1.0 / double{d[i]};
        const double below = double{o[i]} + sigma;  // for the lower plane: p - (o + sigma) = (p - sigma) - o
        const double above = double{o[i]} - sigma;  // for the upper plane: p - (o - sigma) = (p + sigma) - o
        s.set(i, std::signbit(d[i]), below, above);
    }
    s.t_min = t_min;
    // Step: the float terms, each the double term rounded once more (+-inf
    // stays +-inf), as a group rounds its own: the same roundings keep the
    // group's terms bounds of each ray's.
    s.narrow = narrow_slabs_hold(reach + scale, d);
    if (s.narrow) {
        for (std::size_t i = 0; i < 3; ++i) {
            s.narrow_inv[i] = static_cast<float>(s.inv[i]);
            s.narrow_near_offset[i] = static_cast<float>(s.near_offset[i]);
            s.narrow_far_offset[i] = static_cast<float>(s.far_offset[i]);
        }
    }
    return s;
}

}  // namespace geometry::tree
