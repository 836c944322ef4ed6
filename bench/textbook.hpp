#pragma once

#include "geometry/geometry.hpp"

// The usual single-precision routines, as a user would write them: float dot
// products, the half-b form of the quadratic, float square root and division.
// Compiled on their own, like the library, as the benchmark's yardstick.
namespace textbook {

int intersect_sphere(const geometry::Ray& ray, geometry::Vec3& point);
int reflect_on_sphere(const geometry::Ray& ray, geometry::Ray& out);

}  // namespace textbook
