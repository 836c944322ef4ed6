// The tree's routines compiled once per Highway target (tree_lanes-inl.h),
// chosen at run time for the processor.

#include <cstddef>

#include "geometry/geometry.hpp"
#include "geometry/spheres/interval.hpp"
#include "geometry/tree/tree_data.hpp"
#include "geometry/tree/tree_dispatch.hpp"

// Re-includes this file once per target.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so the macro must be set
// before that include and must name this very file; a renamed file needs the new path here too.
#define HWY_TARGET_INCLUDE "geometry/tree/tree_targets.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "geometry/tree/packets-inl.h"

// Code from here to HWY_AFTER_NAMESPACE is compiled with the current target's instructions; the
// ordinary headers stay outside, so that what they define is not built for one target alone.
HWY_BEFORE_NAMESPACE();
namespace geometry::tree::HWY_NAMESPACE {

// The wrappers carry six different names where the dispatch functions overload two, because
// HWY_EXPORT takes a function's address by its name alone and an overloaded name would be
// ambiguous.
int closest_one_lanes(const TreeData& tree, const Ray& ray, float t_min, float t_max, Hit& hit,
                      std::size_t& index) {
    return closest_one(tree, ray, t_min, t_max, hit, index);
}

void closest_many_lanes(const TreeData& tree, const Ray* rays, std::size_t n, float t_min, float t_max,
                        Hit* hits, std::size_t* index, int* found) {
    // Both kinds of bound go through the same group_rays: SameBound gives every ray the one
    // interval, the plain pointers below one each.
    group_rays<Want::nearest>(tree, rays, n, detail::SameBound{t_min}, detail::SameBound{t_max}, hits, index,
                              found);
}

void closest_each_lanes(const TreeData& tree, const Ray* rays, std::size_t n, const float* t_min,
                        const float* t_max, Hit* hits, std::size_t* index, int* found) {
    group_rays<Want::nearest>(tree, rays, n, t_min, t_max, hits, index, found);
}

int occluded_one_lanes(const TreeData& tree, const Ray& ray, float t_min, float t_max) {
    return occluded_one(tree, ray, t_min, t_max);
}

void occluded_many_lanes(const TreeData& tree, const Ray* rays, std::size_t n, float t_min, float t_max,
                         int* found) {
    // With Want::any there is no hit to describe, so both of its outputs are null and the answer
    // goes to found.
    group_rays<Want::any>(tree, rays, n, detail::SameBound{t_min}, detail::SameBound{t_max}, nullptr, nullptr,
                          found);
}

void occluded_each_lanes(const TreeData& tree, const Ray* rays, std::size_t n, const float* t_min,
                         const float* t_max, int* found) {
    group_rays<Want::any>(tree, rays, n, t_min, t_max, nullptr, nullptr, found);
}

}  // namespace geometry::tree::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace geometry::tree {

// HWY_ONCE holds in one pass only, so these tables of per-target function pointers are defined
// once; they must precede the HWY_DYNAMIC_DISPATCH calls that read them and stand in the namespace
// that encloses HWY_NAMESPACE.
HWY_EXPORT(closest_one_lanes);
HWY_EXPORT(closest_many_lanes);
HWY_EXPORT(closest_each_lanes);
HWY_EXPORT(occluded_one_lanes);
HWY_EXPORT(occluded_many_lanes);
HWY_EXPORT(occluded_each_lanes);

int closest_hit_dispatch(const TreeData& tree, const Ray& ray, float t_min, float t_max, Hit& hit,
                         std::size_t& index) {
    return HWY_DYNAMIC_DISPATCH(closest_one_lanes)(tree, ray, t_min, t_max, hit, index);
}

void closest_hit_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, float t_min, float t_max,
                          Hit* hits, std::size_t* index, int* found) {
    // The target is looked up once per batch, not per ray: the work over all n rays runs inside
    // the chosen target's code.
    HWY_DYNAMIC_DISPATCH(closest_many_lanes)(tree, rays, n, t_min, t_max, hits, index, found);
}

void closest_hit_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, const float* t_min,
                          const float* t_max, Hit* hits, std::size_t* index, int* found) {
    HWY_DYNAMIC_DISPATCH(closest_each_lanes)(tree, rays, n, t_min, t_max, hits, index, found);
}

int occluded_dispatch(const TreeData& tree, const Ray& ray, float t_min, float t_max) {
    return HWY_DYNAMIC_DISPATCH(occluded_one_lanes)(tree, ray, t_min, t_max);
}

void occluded_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, float t_min, float t_max,
                       int* found) {
    HWY_DYNAMIC_DISPATCH(occluded_many_lanes)(tree, rays, n, t_min, t_max, found);
}

void occluded_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, const float* t_min,
                       const float* t_max, int* found) {
    HWY_DYNAMIC_DISPATCH(occluded_each_lanes)(tree, rays, n, t_min, t_max, found);
}

std::size_t array_crossover_of_build() { return 0; }  // each block chooses (packets-inl.h)

}  // namespace geometry::tree
#endif  // HWY_ONCE
