#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/geometry.hpp"
#include "geometry/spheres/sphere_quadratic.hpp"
#include "geometry/spheres/validity.hpp"
#include "geometry/tree/tree_data.hpp"

// The exact step for one sphere of a leaf: the loop's own double path
// (spheres/sphere_quadratic.hpp), and the order the loop's answer follows.
namespace geometry::tree {

// The best sphere so far: t, its place in tree order, its index in the
// caller's array (none: the greatest uint32), which root.
struct Nearest {
    double t;
    std::size_t k;
    std::uint32_t index;
    bool far_root;
};

// Sphere k (tree order)'s first root in (t_min, t_max), as the loop finds
// it: true with t and whether it is the far root.
inline bool exact_root(const TreeData& tree, const Ray& ray, std::size_t k, float t_min, float t_max,
                       double& t, bool& far_root) {
    const Sphere sphere = tree.sphere(k);
    return detail::valid_sphere(sphere) &&
           detail::root_in(detail::sphere_quadratic(ray, sphere), t_min, t_max, t, far_root);
}

// Sphere k against the ray: its first root becomes the nearest when (t,
// index) is less than the nearest's.  The loop keeps the same least: it takes
// a sphere's first root when it is below the nearest t so far, so the first
// of equal t's stays.
inline void exact_nearest(const TreeData& tree, const Ray& ray, std::size_t k, float t_min, float t_max,
                          Nearest& nearest) {
    double t = 0.0;
    bool far_root = false;
    if (!exact_root(tree, ray, k, t_min, t_max, t, far_root)) {
        return;
    }
    const std::uint32_t index = tree.order[k];
    if (t < nearest.t || (t == nearest.t && index < nearest.index)) {
        nearest = Nearest{t, k, index, far_root};
    }
}

// Whether sphere k has a root in (t_min, t_max), as the loop finds it.
inline bool exact_any(const TreeData& tree, const Ray& ray, std::size_t k, float t_min, float t_max) {
    double t = 0.0;
    bool far_root = false;
    return exact_root(tree, ray, k, t_min, t_max, t, far_root);
}

}  // namespace geometry::tree
