#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/geometry.hpp"
#include "geometry/spheres/sphere_quadratic.hpp"
#include "geometry/spheres/validity.hpp"

// Float boxes rounded outward: the box of a sphere holds [c - r, c + r] on
// each axis as real numbers, strictly, whatever the rounding.
namespace geometry::tree {

struct Box {
    float lo[3];
    float hi[3];
};

// The box no ray enters: lower +inf, upper -inf.
inline Box empty_box() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return Box{{inf, inf, inf}, {-inf, -inf, -inf}};
}

// The float below and above a value computed in double: v - r and v + r are
// rounded once in double (error <= 2^-53 |v|), then to the nearest float
// (error <= half its ulp) and moved one float outward, at least half an ulp
// of float beyond the double, so strictly beyond the real bound.  Overflow
// gives an infinity, the right side of every bound.
inline float float_below(double v) {
    return std::nextafter(static_cast<float>(v), -std::numeric_limits<float>::infinity());
}
inline float float_above(double v) {
    return std::nextafter(static_cast<float>(v), std::numeric_limits<float>::infinity());
}

// The box of a sphere the loop can hit; empty for any other (NaN, infinite,
// radius <= 0), which the traversal then never enters.
inline Box sphere_box(const Sphere& s) {
    if (!detail::valid_sphere(s)) {
        return empty_box();
    }
    const double r = s.radius;
    const float c[3] = {s.center.x, s.center.y, s.center.z};
    Box b{};
    for (int i = 0; i < 3; ++i) {
        b.lo[i] = float_below(double{c[i]} - r);
        b.hi[i] = float_above(double{c[i]} + r);
    }
    return b;
}

inline void grow(Box& into, const Box& b) {
    for (int i = 0; i < 3; ++i) {
        into.lo[i] = std::min(into.lo[i], b.lo[i]);
        into.hi[i] = std::max(into.hi[i], b.hi[i]);
    }
}

}  // namespace geometry::tree
