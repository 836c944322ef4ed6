#include "geometry/sphere_tree.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "geometry/geometry.hpp"
#include "geometry/tree/access.hpp"
#include "geometry/tree/tree_data.hpp"
#include "geometry/tree/tree_dispatch.hpp"

namespace geometry {

SphereTree::SphereTree(const Sphere* spheres, std::size_t m) : data_(std::make_unique<tree::TreeData>()) {
    // Tree order and child slots hold 32-bit indices; no_child is the greatest.
    if (m >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("SphereTree: fewer than 2^32 - 1 spheres");
    }
    tree::build(spheres, m, *data_);
}

SphereTree::~SphereTree() = default;
SphereTree::SphereTree(SphereTree&& other) noexcept = default;
SphereTree& SphereTree::operator=(SphereTree&& other) noexcept = default;

std::size_t SphereTree::size() const { return data_->m; }

void SphereTree::update(const Sphere* spheres) { tree::refit(spheres, *data_); }

int closest_hit(const Ray& ray, const SphereTree& tree, float t_min, float t_max, Hit& hit,
                std::size_t& index) {
    return tree::closest_hit_dispatch(tree::Access::of(tree), ray, t_min, t_max, hit, index);
}

void closest_hit(const Ray* rays, std::size_t n, const SphereTree& tree, float t_min, float t_max, Hit* hits,
                 std::size_t* index, int* found) {
    tree::closest_hit_dispatch(tree::Access::of(tree), rays, n, t_min, t_max, hits, index, found);
}

void closest_hit(const Ray* rays, std::size_t n, const SphereTree& tree, const float* t_min,
                 const float* t_max, Hit* hits, std::size_t* index, int* found) {
    tree::closest_hit_dispatch(tree::Access::of(tree), rays, n, t_min, t_max, hits, index, found);
}

int occluded(const Ray& ray, const SphereTree& tree, float t_min, float t_max) {
    return tree::occluded_dispatch(tree::Access::of(tree), ray, t_min, t_max);
}

void occluded(const Ray* rays, std::size_t n, const SphereTree& tree, float t_min, float t_max, int* found) {
    tree::occluded_dispatch(tree::Access::of(tree), rays, n, t_min, t_max, found);
}

void occluded(const Ray* rays, std::size_t n, const SphereTree& tree, const float* t_min, const float* t_max,
              int* found) {
    tree::occluded_dispatch(tree::Access::of(tree), rays, n, t_min, t_max, found);
}

}  // namespace geometry
