#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/geometry.hpp"

// The tree's storage: wide nodes whose children's boxes sit in lanes, and the
// spheres copied in tree order, so that every leaf is a run of them.
// docs/sphere-tree.md gives the boxes' padding and why the traversal that
// reads them skips no sphere the loop would pick.
namespace geometry::tree {

// Children per node (measured: docs/performance.md) and spheres per leaf at most.
constexpr std::size_t tree_width = 8;
constexpr std::size_t leaf_most = 8;

// The slot of an unused child.
constexpr std::uint32_t no_child = std::numeric_limits<std::uint32_t>::max();

// The SAH splits at most this deep; below, ranges are halved, so a node's
// range is at most 1 + deepest_sah + 32 binary splits deep for fewer than
// 2^32 spheres (the 1: valid spheres apart from the others), a node at most
// deepest_tree + 1 nodes from the root, and the traversal's stack
// (traversal-inl.h) has room for any tree.
constexpr std::size_t deepest_sah = 40;
constexpr std::size_t deepest_tree = deepest_sah + 33;

// A node's children: box rows 0-2 the lower corners (x, y, z), rows 3-5 the
// upper ones, one lane per child, each bound rounded outward to float.  An
// unused slot, or a leaf of spheres none of which the loop can hit, has the
// empty box lower = +inf, upper = -inf, which no ray enters.
struct alignas(64) Node {
    float box[6][tree_width];
    std::uint32_t child[tree_width];  // an inner node's index, a leaf's first sphere, or no_child
    std::uint32_t count[tree_width];  // a leaf's number of spheres; 0 for an inner node
};

// Small trees: the batch routines over a tree of at most array_crossover
// spheres (array_crossover_loops where the batch is plain loops) answer
// through the array's batch, with the same bits, for their rays in whole
// blocks of array_block (the widest block of the array's lanes, 16 floats
// of AVX-512: a part block costs it a whole one); the rest go through the
// traversal.  Measured, 16,384 rays, ns per ray, tree's batch / array's
// (docs/performance.md, "Small scenes"): on AVX3_DL the array is not slower
// in any of closest_hit's and occluded's four forms up to 256 spheres (256:
// camera 91 / 19, scattered 213 / 178, scattered occluded 191 / 175), the
// tree faster on scattered rays from about 320 (512: 253 / 283); AVX2
// crosses at about 192 and SSE4 at 96 to 128, which one figure for every
// target does not follow.  The plain loops (-O2): 12 spheres, camera 74 /
// 63; 13, camera 59 / 67 (scattered rays cross at 24 to 64).
constexpr std::size_t array_crossover = 256;
constexpr std::size_t array_crossover_loops = 12;
constexpr std::size_t array_block = 16;
static_assert(array_crossover_loops <= array_crossover,
              "a tree keeps the caller's spheres up to array_crossover");

// Lanes read past the last sphere of a leaf (masked off), at most: a leaf
// reads at most leaf_most lanes from its first sphere.
constexpr std::size_t leaf_pad = leaf_most;

struct TreeData {
    std::size_t m = 0;
    // nodes[0] is the root; a node's children come after it.
    std::vector<Node> nodes;
    // The spheres in tree order, by component, with leaf_pad entries after
    // the last (radius 0, which no filter lane reads as a hit).
    std::vector<float> cx, cy, cz, r;
    // order[k]: the index, in the caller's array, of the k-th sphere in tree order.
    std::vector<std::uint32_t> order;
    // The caller's spheres in the caller's order, for a tree of at most
    // array_crossover spheres (else empty): what its batches hand to the
    // array's batch.
    std::vector<Sphere> caller;
    // The greatest |centre component| + radius over the spheres the loop can
    // hit, in double (0 when there are none): the scale of the rounding
    // padding (docs/sphere-tree.md).
    double scale = 0.0;
    // The longest path from the root, in nodes.
    std::size_t depth = 0;

    Sphere sphere(std::size_t k) const { return Sphere{{cx[k], cy[k], cz[k]}, r[k]}; }
};

// Builds the shape over spheres[0..m) and fits its boxes (tree_build.cpp).
void build(const Sphere* spheres, std::size_t m, TreeData& tree);

// Copies spheres[order[k]] into tree order again and refits every box (tree_build.cpp).
void refit(const Sphere* spheres, TreeData& tree);

}  // namespace geometry::tree
