#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "geometry/geometry.hpp"
#include "geometry/spheres/interval.hpp"
#include "geometry/tree/leaf_exact.hpp"
#include "geometry/tree/ray_setup.hpp"
#include "geometry/tree/tree_data.hpp"

// The traversal without Highway: the slab test one child at a time, in
// double, with the same constants as the lanes (tree_lanes-inl.h), and every
// sphere of a leaf the exact way; for tree_loops.cpp and the probes.
namespace geometry::tree {

namespace plain {

// The children to visit as bits, and keys[j] for each child slot
// (traversal-inl.h; the proof of each step is docs/sphere-tree.md).
inline std::uint32_t node_slabs(const Node& node, const RaySetup& s, double best, double* keys) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::uint32_t visit = 0;
    for (std::size_t j = 0; j < tree_width; ++j) {
        // Step: the padded slabs; a NaN (a plane through an origin whose
        // direction has a zero there) fails the comparison and is passed over.
        double entry = -inf;
        double exit = inf;
        for (std::size_t i = 0; i < 3; ++i) {
            const double near = (double{node.box[s.near_row[i]][j]} - s.near_offset[i]) * s.inv[i];
            const double far = (double{node.box[s.far_row[i]][j]} - s.far_offset[i]) * s.inv[i];
            entry = near > entry ? near : entry;
            exit = far < exit ? far : exit;
        }
        // Step: a box that holds the origin is always entered, from -inf.
        const bool inside = entry <= 0.0 && exit >= 0.0;
        const bool meets = entry <= exit && entry <= best && exit >= s.t_min;
        visit |= inside || meets ? std::uint32_t{1} << j : 0U;
        keys[j] = inside ? -inf : entry;
    }
    return visit;
}

inline void leaf_nearest(const TreeData& tree, const Ray& ray, std::size_t first, std::size_t count,
                         float t_min, float t_max, Nearest& nearest) {
    for (std::size_t k = first; k < first + count; ++k) {
        exact_nearest(tree, ray, k, t_min, t_max, nearest);
    }
}

inline bool leaf_any(const TreeData& tree, const Ray& ray, std::size_t first, std::size_t count, float t_min,
                     float t_max) {
    for (std::size_t k = first; k < first + count; ++k) {
        if (exact_any(tree, ray, k, t_min, t_max)) {
            return true;
        }
    }
    return false;
}

#include "geometry/tree/traversal-inl.h"

}  // namespace plain

}  // namespace geometry::tree
