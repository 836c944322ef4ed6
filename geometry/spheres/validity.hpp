#pragma once

// What a hit needs: a ray with a line, a sphere with a finite centre and a
// finite radius > 0, and a nonempty interval of t.

#include <cmath>

#include "geometry/records.hpp"

namespace geometry::detail {

inline bool finite(float x) { return std::isfinite(x); }

inline bool finite(const Vec3& v) { return finite(v.x) && finite(v.y) && finite(v.z); }

// A ray with a line: finite components and a direction other than zero.
inline bool valid_ray(const Ray& ray) {
    const Vec3& d = ray.direction;
    return finite(ray.origin) && finite(d) && (d.x != 0.0F || d.y != 0.0F || d.z != 0.0F);
}

inline bool valid_sphere(const Sphere& sphere) {
    return finite(sphere.center) && sphere.radius > 0.0F && finite(sphere.radius);
}

// t_min < t_max, false for a NaN.
inline bool valid_interval(float t_min, float t_max) { return t_min < t_max; }

}  // namespace geometry::detail
