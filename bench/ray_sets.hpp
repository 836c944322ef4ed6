#pragma once

#include <vector>

#include "geometry/geometry.hpp"

// Fixed sets of rays for the benchmark, the same on every run.
namespace ray_sets {

constexpr int size = 65536;

// A 256 x 256 pinhole camera at (0, 0, -3) looking at the sphere: most hit.
std::vector<geometry::Ray> camera();

// Origins in [-4, 4]^3 and directions in [-1, 1]^3.
std::vector<geometry::Ray> random();

// Rays whose lines pass the centre at a distance between 1.05 and 3: none hit.
std::vector<geometry::Ray> miss();

}  // namespace ray_sets
