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

// The most spheres a tree answers every whole block of its batches through
// the array's batch for, before the traversal: array_crossover_loops
// without the lanes (tree_data.hpp); 0 with them, where each block chooses
// by its width and its rays (packets-inl.h, array_crossover_for).
std::size_t array_crossover_of_build();

}  // namespace geometry::tree
