#pragma once

#include <cstddef>

#include "geometry/geometry.hpp"
#include "geometry/tree/tree_data.hpp"

// The traversal as each build compiles it: per Highway target, chosen at run
// time (tree_targets.cpp), or plain (tree_loops.cpp).
namespace geometry::tree {

int closest_hit_dispatch(const TreeData& tree, const Ray& ray, float t_min, float t_max, Hit& hit,
                         std::size_t& index);
void closest_hit_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, float t_min, float t_max,
                          Hit* hits, std::size_t* index, int* found);
void closest_hit_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, const float* t_min,
                          const float* t_max, Hit* hits, std::size_t* index, int* found);
int occluded_dispatch(const TreeData& tree, const Ray& ray, float t_min, float t_max);
void occluded_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, float t_min, float t_max,
                       int* found);
void occluded_dispatch(const TreeData& tree, const Ray* rays, std::size_t n, const float* t_min,
                       const float* t_max, int* found);

// The most spheres a tree answers its batches through the array's batch
// for: array_crossover with the lanes, array_crossover_loops without (tree_data.hpp).
std::size_t array_crossover_of_build();

}  // namespace geometry::tree
