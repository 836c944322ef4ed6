#pragma once

// What the tests and the benchmark look at inside the batch (probes.cpp;
// probes_plain.cpp without Highway), in the library geometry_probes, which
// only they link.

#include <cstddef>
#include <cstdint>

#include "geometry/records.hpp"

namespace geometry::detail {

// The Highway targets the batch routines were compiled for, as a mask of
// HWY_* bits; 0 where they are plain loops over the one-ray routines.
std::int64_t batch_targets();

// flags[i] = 1 where the batch's float filter takes rays[i] for a certain
// miss of the unit sphere (its exact discriminant is negative), else 0; all
// 0 for the plain loops.
void certain_miss_flags(const Ray* rays, std::size_t n, int* flags);

// The batch's loads and stores alone, for the benchmark's floor: the rays
// loaded as the batch loads them and a flag of 0 written for each (1 only for
// a ray whose six components or-ed give the bits 0x00000001).
void read_write_only(const Ray* rays, std::size_t n, int* flags);

}  // namespace geometry::detail
