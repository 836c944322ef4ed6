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

// Small trees: each whole block of a batch over a tree this small goes
// through the array's batch over the caller's spheres (the same bits: the
// tree's answer is the loop's) where that is the faster, which depends on the
// width of the block (floats in a vector) and on whether its rays travel
// together (a group, such as a camera's) or go one by one; the rest, and a
// part block (which costs the array's lanes a whole one), go through the
// traversal.  The largest sizes measured at which the array's batch was not
// slower, closest_hit and occluded (docs/performance.md, "Small scenes"; ns
// per ray, traversal / array): 16 floats (AVX3_DL) 256 for both (256:
// camera 20.1 / 18.8, scattered 216 / 208; 384: 23.9 / 25.9 and
// 232 / 259); 8 (AVX2) 24 for groups (32: 22.5 / 26.4) and 128 alone (160:
// 223 / 244); 4 (SSE4, and so WebAssembly's SIMD128 and NEON) 24 for
// groups (32: 43.4 / 45.3) and 64 alone (96: scattered occluded 209 / 222).
struct ArrayCrossover {
    std::size_t group;  // the most spheres for a block whose rays travel together
    std::size_t alone;  // for a block whose rays go one by one
};
constexpr ArrayCrossover array_crossover_for(std::size_t block_floats) {
    return block_floats >= 16  ? ArrayCrossover{256, 256}
           : block_floats >= 8 ? ArrayCrossover{24, 128}
                               : ArrayCrossover{24, 64};
}
// The most of any width: a tree keeps the caller's spheres up to it.
constexpr std::size_t array_crossover = 256;
// Without Highway the batch is plain loops, and a tree of at most
// array_crossover_loops spheres answers every whole block of its batches
// through them (-O2: 12 spheres, camera 74 / 63; 13, camera 59 / 67;
// scattered rays cross at 24 to 64).
constexpr std::size_t array_crossover_loops = 12;
constexpr std::size_t array_block = 16;
static_assert(array_crossover_loops <= array_crossover && array_crossover_for(16).group <= array_crossover &&
                  array_crossover_for(16).alone <= array_crossover,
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
