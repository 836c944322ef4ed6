// The tree's routines without Highway (tree_plain.hpp).

#include <cstddef>

#include "geometry/geometry.hpp"
#include "geometry/spheres/interval.hpp"
#include "geometry/tree/tree_data.hpp"
#include "geometry/tree/tree_dispatch.hpp"
#include "geometry/tree/tree_plain.hpp"

namespace geometry::tree {

// tree_targets.cpp defines the same functions with the same signatures, so a program links one of
// the two files, and a changed signature has to change in both.
int closest_hit_dispatch(const TreeData& tree, const Ray& ray, float t_min, float t_max, Hit& hit,
                         std::size_t& index) {
    return plain::closest_one(tree, ray, t_min, t_max, hit, index);
}

void closest_hit_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, float t_min, float t_max,
                          Hit* hits, std::size_t* index, int* found) {
    // SameBound stands in for a bound array, so closest_each takes one interval for the whole
    // batch here and one per ray in the overload below.
    plain::closest_each(tree, rays, n, detail::SameBound{t_min}, detail::SameBound{t_max}, hits, index,
                        found);
}

void closest_hit_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, const float* t_min,
                          const float* t_max, Hit* hits, std::size_t* index, int* found) {
    plain::closest_each(tree, rays, n, t_min, t_max, hits, index, found);
}

int occluded_dispatch(const TreeData& tree, const Ray& ray, float t_min, float t_max) {
    return plain::occluded_one(tree, ray, t_min, t_max);
}

void occluded_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, float t_min, float t_max,
                       int* found) {
    // No Hit or index array is passed on: occlusion reports through found alone.
    plain::occluded_each(tree, rays, n, detail::SameBound{t_min}, detail::SameBound{t_max}, found);
}

void occluded_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, const float* t_min,
                       const float* t_max, int* found) {
    plain::occluded_each(tree, rays, n, t_min, t_max, found);
}

// The build with Highway returns 0 here and leaves the choice to each block; this one returns its
// own constant.
std::size_t array_crossover_of_build() { return array_crossover_loops; }

}  // namespace geometry::tree
