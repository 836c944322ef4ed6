// closest_hit and occluded for many rays in SIMD lanes: the kernel of
// closest_hit-inl.h compiled once for each Highway target, and chosen at run
// time.  Each routine has one entry per target for one interval for every ray
// and one for an interval per ray, both the same kernel.

#include <cstddef>

#include "geometry/records.hpp"
#include "geometry/spheres.hpp"
#include "geometry/spheres/interval.hpp"

// Re-includes this file once per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "geometry/lanes/spheres.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "geometry/lanes/closest_hit-inl.h"

HWY_BEFORE_NAMESPACE();
namespace geometry::sphere_lanes::HWY_NAMESPACE {

void closest_same(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min,
                  float t_max, Hit* hits, std::size_t* index, int* found) {
    closest_rays<Want::nearest>(rays, n, spheres, m, detail::SameBound{t_min}, detail::SameBound{t_max}, hits,
                                index, found);
}

void closest_each(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, const float* t_min,
                  const float* t_max, Hit* hits, std::size_t* index, int* found) {
    closest_rays<Want::nearest>(rays, n, spheres, m, t_min, t_max, hits, index, found);
}

void occluded_same(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min,
                   float t_max, int* found) {
    closest_rays<Want::any>(rays, n, spheres, m, detail::SameBound{t_min}, detail::SameBound{t_max}, nullptr,
                            nullptr, found);
}

void occluded_each(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, const float* t_min,
                   const float* t_max, int* found) {
    closest_rays<Want::any>(rays, n, spheres, m, t_min, t_max, nullptr, nullptr, found);
}

}  // namespace geometry::sphere_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace geometry {

namespace sphere_lanes {

HWY_EXPORT(closest_same);
HWY_EXPORT(closest_each);
HWY_EXPORT(occluded_same);
HWY_EXPORT(occluded_each);

// The chosen target's entry; here, since the dispatch names the entries
// from their own namespace.
void closest(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min, float t_max,
             Hit* hits, std::size_t* index, int* found) {
    HWY_DYNAMIC_DISPATCH(closest_same)(rays, n, spheres, m, t_min, t_max, hits, index, found);
}

void closest(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, const float* t_min,
             const float* t_max, Hit* hits, std::size_t* index, int* found) {
    HWY_DYNAMIC_DISPATCH(closest_each)(rays, n, spheres, m, t_min, t_max, hits, index, found);
}

void any(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min, float t_max,
         int* found) {
    HWY_DYNAMIC_DISPATCH(occluded_same)(rays, n, spheres, m, t_min, t_max, found);
}

void any(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, const float* t_min,
         const float* t_max, int* found) {
    HWY_DYNAMIC_DISPATCH(occluded_each)(rays, n, spheres, m, t_min, t_max, found);
}

}  // namespace sphere_lanes

void closest_hit(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min,
                 float t_max, Hit* hits, std::size_t* index, int* found) {
    sphere_lanes::closest(rays, n, spheres, m, t_min, t_max, hits, index, found);
}

void closest_hit(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, const float* t_min,
                 const float* t_max, Hit* hits, std::size_t* index, int* found) {
    sphere_lanes::closest(rays, n, spheres, m, t_min, t_max, hits, index, found);
}

void occluded(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min, float t_max,
              int* found) {
    sphere_lanes::any(rays, n, spheres, m, t_min, t_max, found);
}

void occluded(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, const float* t_min,
              const float* t_max, int* found) {
    sphere_lanes::any(rays, n, spheres, m, t_min, t_max, found);
}

}  // namespace geometry
#endif  // HWY_ONCE
