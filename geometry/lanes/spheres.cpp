// closest_hit for many rays in SIMD lanes: the kernel of closest_hit-inl.h
// compiled once for each Highway target, and chosen at run time.

#include <cstddef>

#include "geometry/records.hpp"
#include "geometry/spheres.hpp"

// Re-includes this file once per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "geometry/lanes/spheres.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "geometry/lanes/closest_hit-inl.h"

#if HWY_ONCE
namespace geometry {

namespace sphere_lanes {

HWY_EXPORT(closest_hit_batch);

void dispatch(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min, float t_max,
              Hit* hits, std::size_t* index, int* found) {
    HWY_DYNAMIC_DISPATCH(closest_hit_batch)(rays, n, spheres, m, t_min, t_max, hits, index, found);
}

}  // namespace sphere_lanes

void closest_hit(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min,
                 float t_max, Hit* hits, std::size_t* index, int* found) {
    sphere_lanes::dispatch(rays, n, spheres, m, t_min, t_max, hits, index, found);
}

}  // namespace geometry
#endif  // HWY_ONCE
