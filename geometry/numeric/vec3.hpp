#pragma once

// Vector arithmetic on the records, evaluated in double from the float
// components and rounded once per component.

#include "geometry/numeric/rounding.hpp"
#include "geometry/records.hpp"

namespace geometry::detail {

// (a.x*b.x + a.y*b.y) + a.z*b.z; float products are exact in double.
inline float dot3(const Vec3& a, const Vec3& b) {
    return to_single((double{a.x} * b.x + double{a.y} * b.y) + double{a.z} * b.z);
}

// origin + t*direction, component by component.
inline Vec3 point_at(const Ray& ray, float t) {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    return Vec3{to_single(double{d.x} * t + o.x), to_single(double{d.y} * t + o.y),
                to_single(double{d.z} * t + o.z)};
}

// The direction mirrored about the normal at p, R = d - 2(d.p)p/|p|^2,
// evaluated in double and rounded once per component.  Neither d.p nor |p|^2
// is rounded to float: a rounded dot product would repeat the same rounding
// at every bounce of a path and change the direction's length steadily.
inline Vec3 mirrored(const Vec3& d, const Vec3& p) {
    // Step: w = 2(d.p)/|p|^2.
    const double dp = (double{d.x} * p.x + double{d.y} * p.y) + double{d.z} * p.z;
    const double pp = (double{p.x} * p.x + double{p.y} * p.y) + double{p.z} * p.z;
    const double w = (2.0 * dp) / pp;
    // Step: mirror.
    return canonical(Vec3{to_single(d.x - w * p.x), to_single(d.y - w * p.y), to_single(d.z - w * p.z)});
}

}  // namespace geometry::detail
