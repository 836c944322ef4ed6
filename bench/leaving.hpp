#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/geometry.hpp"

// Per-ray intervals for the benchmarks: each ray ends where it leaves a
// sphere about the origin that holds the whole scene and every ray's origin,
// as a shadow ray ends at its light.  Every t_max differs from its
// neighbours' and lies past every sphere, so the answers are those of
// (0, inf) and only the reading of the bounds differs.
namespace bench_bounds {

inline std::vector<float> leaving(const std::vector<geometry::Ray>& rays,
                                  const std::vector<geometry::Sphere>& spheres) {
    const auto length = [](const geometry::Vec3& v) {
        return std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z);
    };
    // Step: a radius that holds every sphere and origin, with room.
    double radius = 0.0;
    for (const geometry::Sphere& s : spheres) {
        radius = std::max(radius, length(s.center) + s.radius);
    }
    for (const geometry::Ray& r : rays) {
        radius = std::max(radius, length(r.origin));
    }
    radius = radius * 1.01 + 1.0;
    // Step: each ray's far root on that sphere, which its origin is inside.
    std::vector<float> t_max;
    for (const geometry::Ray& r : rays) {
        const geometry::Vec3 &o = r.origin, &d = r.direction;
        const double a = double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z;
        const double b = double{o.x} * d.x + double{o.y} * d.y + double{o.z} * d.z;
        const double c = double{o.x} * o.x + double{o.y} * o.y + double{o.z} * o.z - radius * radius;
        t_max.push_back(static_cast<float>((-b + std::sqrt(b * b - a * c)) / a));
    }
    return t_max;
}

}  // namespace bench_bounds
