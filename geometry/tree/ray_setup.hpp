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

struct RaySetup {
    double inv[3];                         // 1 / d_i, +-inf for a component +-0
    double near_offset[3], far_offset[3];  // o_i -+ sigma: a plane p gives the slab's t = (p - offset) * inv
    std::size_t near_row[3], far_row[3];   // the box rows of the near and far planes (Node::box)
    double t_min;
};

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
        // The sign bit picks the near plane, so that -0 goes with negative directions.
        const bool negative = std::signbit(d[i]);
        const double below = double{o[i]} + sigma;  // for the lower plane: p - (o + sigma) = (p - sigma) - o
        const double above = double{o[i]} - sigma;  // for the upper plane: p - (o - sigma) = (p + sigma) - o
        s.near_row[i] = negative ? 3 + i : i;
        s.far_row[i] = negative ? i : 3 + i;
        s.near_offset[i] = negative ? above : below;
        s.far_offset[i] = negative ? below : above;
    }
    s.t_min = t_min;
    return s;
}

}  // namespace geometry::tree
