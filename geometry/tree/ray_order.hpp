#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/geometry.hpp"

// The order a large batch's rays are traced in: by the signs of their
// directions, then where their origins lie in the scene, then where they
// point, so that rays next to each other in it meet the same nodes and
// leaves, and rays from one origin come in square tiles of directions.
// Answers do not depend on it: each ray's is its own.
namespace geometry::tree {

// The batches take a batch of at least ordered_least_rays rays over a tree
// of at least ordered_least_spheres in this order, ordered_slice rays at a
// time (measured, ns per ray: docs/performance.md, "Rays in another
// order"; at 16,384 spheres it paid nothing).
constexpr std::size_t ordered_least_spheres = 100000;
constexpr std::size_t ordered_least_rays = 4096;
constexpr std::size_t ordered_slice = 4096;

// The indices 0..n-1 of rays[0..n), sorted by their keys (stable: equal
// keys keep the caller's order).  `scale` bounds the scene (TreeData::scale):
// origins are placed within [-scale, scale] on each axis, those outside on
// its faces.  A ray with NaN components goes where its key puts it: it
// finds nothing wherever it is traced.
std::vector<std::uint32_t> ray_order(const Ray* rays, std::size_t n, double scale);

}  // namespace geometry::tree
