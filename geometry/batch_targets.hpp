#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/geometry.hpp"

namespace geometry::detail {

// The Highway targets the batch routines were compiled for, as a mask of
// HWY_* bits; 0 where they are plain loops over the one-ray routines.
std::int64_t batch_targets();

// flags[i] = 1 where the batch's float filter takes rays[i] for a certain
// miss of the unit sphere (its exact discriminant is negative), else 0; all
// 0 for the plain loops.
void certain_misses(const Ray* rays, std::size_t n, int* flags);

}  // namespace geometry::detail
