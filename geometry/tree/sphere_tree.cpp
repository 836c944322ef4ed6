#include "geometry/sphere_tree.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geometry/geometry.hpp"
#include "geometry/tree/access.hpp"
#include "geometry/tree/ray_order.hpp"
#include "geometry/tree/tree_data.hpp"
#include "geometry/tree/tree_dispatch.hpp"

namespace geometry {

namespace {

// A batch over a small tree in the plain build: its rays in whole blocks of
// array_block through the array's batch over the caller's spheres (the same
// bits: the tree's answer is the loop's), the rest through the traversal.
// The number of rays the array's batch takes; 0 for a large tree, no whole
// block, or a build with the lanes, whose blocks choose (packets-inl.h).
std::size_t through_array(const tree::TreeData& tree, std::size_t n) {
    return tree.m <= tree::array_crossover_of_build() ? n - n % tree::array_block : 0;
}

// The bounds of the rays from `head` on: one for every ray, or each ray's own.
float from(float bound, std::size_t /* head */) { return bound; }
const float* from(const float* bound, std::size_t head) { return bound + head; }

// A large batch over a large tree is traced in ray_order, a slice at a
// time, each ray's answer written back to its place.
using tree::ordered_least_rays;
using tree::ordered_least_spheres;
using tree::ordered_slice;

bool in_order(const tree::TreeData& tree, std::size_t n) {
    // Guard: the order holds 32-bit places; a larger batch goes as given.
    return tree.m >= ordered_least_spheres && n >= ordered_least_rays &&
           n <= std::numeric_limits<std::uint32_t>::max();
}

// The bounds of a slice of the order: one for every ray, or each ray's own
// gathered into `kept`.
float gathered(float bound, const std::uint32_t* /* order */, std::size_t /* count */,
               std::vector<float>& /* kept */) {
    return bound;
}
const float* gathered(const float* bound, const std::uint32_t* order, std::size_t count,
                      std::vector<float>& kept) {
    for (std::size_t k = 0; k < count; ++k) {
        kept[k] = bound[order[k]];
    }
    return kept.data();
}

// trace(rays, count, t_min, t_max, k) answers a slice into slot k on: the
// batch in ray_order, a slice of rays and bounds gathered, then scattered
// back by put(i, k), i the ray's place in the caller's batch.
template <class Bound, class Trace, class Put>
void ordered(const Ray* rays, std::size_t n, const tree::TreeData& tree, Bound t_min, Bound t_max,
             Trace trace, Put put) {
    const std::vector<std::uint32_t> order = tree::ray_order(rays, n, tree.scale);
    std::vector<Ray> slice(ordered_slice);
    std::vector<float> lower(ordered_slice), upper(ordered_slice);
    for (std::size_t first = 0; first < n; first += ordered_slice) {
        const std::size_t count = std::min(ordered_slice, n - first);
        const std::uint32_t* at = order.data() + first;
        for (std::size_t k = 0; k < count; ++k) {
            slice[k] = rays[at[k]];
        }
        trace(slice.data(), count, gathered(t_min, at, count, lower), gathered(t_max, at, count, upper));
        for (std::size_t k = 0; k < count; ++k) {
            put(at[k], k);
        }
    }
}

template <class Bound>
void closest_batch(const Ray* rays, std::size_t n, const tree::TreeData& tree, Bound t_min, Bound t_max,
                   Hit* hits, std::size_t* index, int* found) {
    if (in_order(tree, n)) {
        std::vector<Hit> slice_hits(ordered_slice);
        std::vector<std::size_t> slice_index(ordered_slice);
        std::vector<int> slice_found(ordered_slice);
        ordered(
            rays, n, tree, t_min, t_max,
            [&](const Ray* slice, std::size_t count, auto lower, auto upper) {
                tree::closest_hit_dispatch(tree, slice, count, lower, upper, slice_hits.data(),
                                           slice_index.data(), slice_found.data());
            },
            [&](std::size_t i, std::size_t k) {
                found[i] = slice_found[k];
                if (slice_found[k] != 0) {  // a miss leaves the caller's hit and index as they were
                    hits[i] = slice_hits[k];
                    index[i] = slice_index[k];
                }
            });
        return;
    }
    const std::size_t head = through_array(tree, n);
    if (head > 0) {
        closest_hit(rays, head, tree.caller.data(), tree.m, t_min, t_max, hits, index, found);
    }
    tree::closest_hit_dispatch(tree, rays + head, n - head, from(t_min, head), from(t_max, head), hits + head,
                               index + head, found + head);
}

template <class Bound>
void occluded_batch(const Ray* rays, std::size_t n, const tree::TreeData& tree, Bound t_min, Bound t_max,
                    int* found) {
    if (in_order(tree, n)) {
        std::vector<int> slice_found(ordered_slice);
        ordered(
            rays, n, tree, t_min, t_max,
            [&](const Ray* slice, std::size_t count, auto lower, auto upper) {
                tree::occluded_dispatch(tree, slice, count, lower, upper, slice_found.data());
            },
            [&](std::size_t i, std::size_t k) { found[i] = slice_found[k]; });
        return;
    }
    const std::size_t head = through_array(tree, n);
    if (head > 0) {
        occluded(rays, head, tree.caller.data(), tree.m, t_min, t_max, found);
    }
    tree::occluded_dispatch(tree, rays + head, n - head, from(t_min, head), from(t_max, head), found + head);
}

// A small tree keeps the caller's spheres as given, for the array's batch:
// rebuilt from tree order at each call, they cost more than the array saves
// near the crossover (docs/performance.md, "Small scenes").
void keep_caller_order(const Sphere* spheres, tree::TreeData& tree) {
    // Guard: a larger tree never answers through the array.
    if (tree.m <= tree::array_crossover) {
        tree.caller.assign(spheres, spheres + tree.m);
    }
}

}  // namespace

SphereTree::SphereTree(const Sphere* spheres, std::size_t m) : data_(std::make_unique<tree::TreeData>()) {
    // Guard: m spheres are read from the array; there is none to read.
    if (spheres == nullptr && m > 0) {
        throw std::invalid_argument("SphereTree: spheres is null but m is greater than 0");
    }
    // Tree order and child slots hold 32-bit indices; no_child is the greatest.
    if (m >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("SphereTree: fewer than 2^32 - 1 spheres");
    }
    tree::build(spheres, m, *data_);
    keep_caller_order(spheres, *data_);
}

SphereTree::~SphereTree() = default;
SphereTree::SphereTree(SphereTree&& other) noexcept = default;
SphereTree& SphereTree::operator=(SphereTree&& other) noexcept = default;

std::size_t SphereTree::size() const { return data_ != nullptr ? data_->m : 0; }

void SphereTree::update(const Sphere* spheres) {
    tree::TreeData& data = tree::Access::of(*this);
    // Guard: the tree's m spheres are read from the array; there is none to read.
    if (spheres == nullptr && data.m > 0) {
        throw std::invalid_argument("SphereTree::update: spheres is null but the tree has spheres");
    }
    tree::refit(spheres, data);
    keep_caller_order(spheres, data);
}

int closest_hit(const Ray& ray, const SphereTree& tree, float t_min, float t_max, Hit& hit,
                std::size_t& index) {
    return tree::closest_hit_dispatch(tree::Access::of(tree), ray, t_min, t_max, hit, index);
}

void closest_hit(const Ray* rays, std::size_t n, const SphereTree& tree, float t_min, float t_max, Hit* hits,
                 std::size_t* index, int* found) {
    closest_batch(rays, n, tree::Access::of(tree), t_min, t_max, hits, index, found);
}

void closest_hit(const Ray* rays, std::size_t n, const SphereTree& tree, const float* t_min,
                 const float* t_max, Hit* hits, std::size_t* index, int* found) {
    closest_batch(rays, n, tree::Access::of(tree), t_min, t_max, hits, index, found);
}

int occluded(const Ray& ray, const SphereTree& tree, float t_min, float t_max) {
    return tree::occluded_dispatch(tree::Access::of(tree), ray, t_min, t_max);
}

void occluded(const Ray* rays, std::size_t n, const SphereTree& tree, float t_min, float t_max, int* found) {
    occluded_batch(rays, n, tree::Access::of(tree), t_min, t_max, found);
}

void occluded(const Ray* rays, std::size_t n, const SphereTree& tree, const float* t_min, const float* t_max,
              int* found) {
    occluded_batch(rays, n, tree::Access::of(tree), t_min, t_max, found);
}

}  // namespace geometry
