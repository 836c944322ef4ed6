#pragma once

#include <cstddef>

#include "geometry/geometry.hpp"

// The usual single-precision routines, as a user would write them: float dot
// products, the half-b form of the quadratic, float square root and division.
// Compiled on their own, like the library, as the benchmark's yardstick.
namespace textbook {

int intersect_sphere(const geometry::Ray& ray, geometry::Vec3& point);
int reflect_on_sphere(const geometry::Ray& ray, geometry::Ray& out);

// The nearest hit among spheres anywhere, t_min < t < t_max, all in float.
int closest_hit(const geometry::Ray& ray, const geometry::Sphere* spheres, std::size_t n, float t_min, float t_max,
                geometry::Hit& hit, std::size_t& index);

}  // namespace textbook
