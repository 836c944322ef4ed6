#pragma once

#include <cmath>
#include <limits>

#include "geometry/numeric/rounding.hpp"
#include "geometry/records.hpp"

// The quadratic of a ray against the unit sphere and the choice of its root,
// shared by count_intersections, intersect_sphere and reflect_on_sphere.
// Inline, so that each public routine compiles to one function.
namespace geometry::detail {

// |origin + t*direction|^2 = 1 written as a*t^2 + b*t + c = 0, with its
// discriminant; each coefficient rounded to float when formed.
struct Quadratic {
    float a, b, c, disc;
};

inline Quadratic quadratic_of(const Ray& ray) {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    Quadratic q{};
    // Step: coefficients; float products are exact in double, each sum rounds.
    q.a = to_single((double{d.x} * d.x + double{d.y} * d.y) + double{d.z} * d.z);
    q.b = to_single(2.0 * ((double{d.x} * o.x + double{d.y} * o.y) + double{d.z} * o.z));
    q.c = to_single(((double{o.x} * o.x + double{o.y} * o.y) + double{o.z} * o.z) - 1.0);
    // Step: discriminant from the rounded coefficients.
    q.disc = to_single(double{q.b} * q.b - double{q.c} * (4.0 * q.a));
    return q;
}

// The float nearest the square root of a float.  IEEE 754 rounds the float
// square root correctly, and so does sqrt in double followed by a rounding to
// float (a double has more than 2*24+2 bits, so the second rounding cannot
// meet a tie): both equal pow(x, 0.5) rounded to float, as the tests check.
inline float square_root(float x) { return std::sqrt(x); }

// A direction of zero length gives t = 0/0 or x/0: a hit needs a finite t
// ahead of the origin.
inline bool admissible(float t) { return t > 0.0F && t < std::numeric_limits<float>::infinity(); }

// The parameter of the first hit at a finite t > 0: true with `t` written, or
// false (`t` then means nothing).  intersect_sphere and reflect_on_sphere both
// go through here, so they always agree.
inline bool first_hit(const Ray& ray, float& t) {
    const Quadratic q = quadratic_of(ray);
    if (!(q.disc >= 0.0F)) {
        return false;  // negative or NaN: no real root
    }
    // Step: the nearer root (for A > 0), then the farther one.  For disc = 0
    // both are -B/(2A), the tangent point (but for the sign of a zero t, which
    // is rejected either way), so the tangent needs no branch of its own.
    const float s = square_root(q.disc);
    t = to_single(((-double{q.b} - s) * 0.5) / q.a);
    if (admissible(t)) {
        return true;
    }
    t = to_single(((double{s} - q.b) * 0.5) / q.a);
    return admissible(t);
}

}  // namespace geometry::detail
