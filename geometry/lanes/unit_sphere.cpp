// The unit-sphere batch routines, one ray per SIMD lane, compiled once for
// each Highway target and chosen at run time for the processor.  Each lane
// follows the one-ray routines step for step (the kernels in quadratic-inl.h,
// intersect-inl.h, reflect-inl.h and surface-inl.h mirror unit_sphere/):
// every operation of the numeric rules is exact IEEE arithmetic in a lane
// too, so each lane gives the one-ray result's bits.

#include <cstddef>

#include "geometry/records.hpp"
#include "geometry/unit_sphere.hpp"

// Re-includes this file once per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "geometry/lanes/unit_sphere.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "geometry/lanes/intersect-inl.h"
#include "geometry/lanes/lanes-inl.h"
#include "geometry/lanes/quadratic-inl.h"
#include "geometry/lanes/ray_blocks-inl.h"
#include "geometry/lanes/reflect-inl.h"
#include "geometry/lanes/surface-inl.h"

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void count_batch(const Ray* rays, std::size_t n, int* counts) {
    const std::size_t i = whole_vectors(
        rays, n, counts, true, [&](const Rays& ray, std::size_t at) { count_vector(ray, counts + at); });
    if (i < n) {
        Ray last[max_lanes] = {};
        int last_counts[max_lanes] = {};
        for (std::size_t j = i; j < n; ++j) {
            last[j - i] = rays[j];
        }
        count_vector(load_rays(last), last_counts);
        for (std::size_t j = i; j < n; ++j) {
            counts[j] = last_counts[j - i];
        }
    }
}

void intersect_batch(const Ray* rays, std::size_t n, Vec3* points, int* found) {
    run_vectors(rays, n, points, found, true, hit_vector<first_hit, point_at, Vec3>);
}

void reflect_batch(const Ray* rays, std::size_t n, Ray* out, int* found) {
    run_vectors(rays, n, out, found, true, hit_vector<first_hit, reflect_at, Ray>);
}

void intersect_from_surface_batch(const Ray* rays, std::size_t n, Vec3* points, int* found) {
    run_vectors(rays, n, points, found, false, hit_vector<far_root, surface_point, Vec3>);
}

void reflect_from_surface_batch(const Ray* rays, std::size_t n, Ray* out, int* found) {
    run_vectors(rays, n, out, found, false, hit_vector<far_root, reflect_from_surface_at, Ray>);
}

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace geometry {

HWY_EXPORT(count_batch);
HWY_EXPORT(intersect_batch);
HWY_EXPORT(reflect_batch);
HWY_EXPORT(intersect_from_surface_batch);
HWY_EXPORT(reflect_from_surface_batch);

void count_intersections(const Ray* rays, std::size_t n, int* counts) {
    HWY_DYNAMIC_DISPATCH(count_batch)(rays, n, counts);
}

void intersect_sphere(const Ray* rays, std::size_t n, Vec3* points, int* found) {
    HWY_DYNAMIC_DISPATCH(intersect_batch)(rays, n, points, found);
}

void reflect_on_sphere(const Ray* rays, std::size_t n, Ray* out, int* found) {
    HWY_DYNAMIC_DISPATCH(reflect_batch)(rays, n, out, found);
}

void intersect_from_surface(const Ray* rays, std::size_t n, Vec3* points, int* found) {
    HWY_DYNAMIC_DISPATCH(intersect_from_surface_batch)(rays, n, points, found);
}

void reflect_from_surface(const Ray* rays, std::size_t n, Ray* out, int* found) {
    HWY_DYNAMIC_DISPATCH(reflect_from_surface_batch)(rays, n, out, found);
}

}  // namespace geometry
#endif  // HWY_ONCE
