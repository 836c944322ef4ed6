#pragma once

#include <cmath>
#include <limits>

#include "geometry/numeric/rounding.hpp"
#include "geometry/records.hpp"
#include "geometry/unit_sphere/quadratic.hpp"

// Rays that start on the sphere: the far root of the quadratic and the point
// there projected back onto the sphere.  Shared by intersect_from_surface and
// reflect_from_surface (which mirrors the direction with numeric/vec3.hpp's
// mirrored, keeping its length), so that they always agree.
namespace geometry::detail {

// A direction that makes an angle of at most 2^-21 rad with the tangent plane
// leaves the sphere as far as float rounding can tell: sin(angle) is
// -B/(2|d|), so the ray goes in only when B < 0 and B^2 > 2^-40 * A.  Both
// sides are exact in double (a float squared, a float times a power of two).
constexpr double tangent_margin = 0x1p-40;

// The parameter of the far side for a ray whose origin is on the sphere:
// true with `t` written, or false when the ray leaves the sphere.
inline bool far_root(const Ray& ray, float& t) {
    // Step: coefficients, as for any ray; C is 0 up to rounding: only A and B count.
    const Quadratic q = quadratic_of(ray);
    // Step: leaving or grazing within rounding: no far side (NaN lands here too).
    if (!(q.b < 0.0F && double{q.b} * q.b > tangent_margin * q.a)) {
        return false;
    }
    // Step: far root; the roots sum to -B/A and the near one is the origin's 0.
    t = to_single(-double{q.b} / q.a);
    return t < std::numeric_limits<float>::infinity();  // A rounded to zero: no finite t
}

// origin + t*direction, divided by its length so that the point is on the
// sphere: evaluated in double, each component rounded once.  The projection
// keeps the rounding of one bounce from carrying into the next.
inline Vec3 surface_point(const Ray& ray, float t) {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    // Step: the point on the chord, unrounded.
    const double qx = double{d.x} * t + o.x;
    const double qy = double{d.y} * t + o.y;
    const double qz = double{d.z} * t + o.z;
    // Step: projection onto the sphere.
    const double length = std::sqrt((qx * qx + qy * qy) + qz * qz);
    return canonical(Vec3{to_single(qx / length), to_single(qy / length), to_single(qz / length)});
}

}  // namespace geometry::detail
