#pragma once

#include <cstddef>

#include "geometry/geometry.hpp"

// Spheres anywhere as a user would write them in single precision: the half-b
// form of the quadratic, every operation in float.  The yardstick the accuracy
// check measures the library against; it makes no promise of its own.
namespace textbook {

int intersect_sphere(const geometry::Ray& ray, const geometry::Sphere& sphere, float t_min, float t_max,
                     geometry::Hit& hit);

// The nearest hit over the spheres, the usual loop that narrows t_max.
int closest_hit(const geometry::Ray& ray, const geometry::Sphere* spheres, std::size_t n, float t_min, float t_max,
                geometry::Hit& hit, std::size_t& index);

}  // namespace textbook
