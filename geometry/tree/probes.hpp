#pragma once

// What the tests and the benchmark look at inside the tree (probes.cpp per
// Highway target; probes_plain.cpp without Highway), in the library
// geometry_probes, which only they link.

#include <cstddef>

#include "geometry/records.hpp"
#include "geometry/tree/tree_data.hpp"

namespace geometry::tree {

// The batch closest_hit's steps, for the benchmark's time split: rays[i]
// over (t_min, inf) in blocks as the batch takes them, each ray's best fixed
// at best[i] (its answer's t, known in advance).  Stage set_up: the blocks
// loaded, groups and each ray's terms formed; nodes: that and the
// traversal, no leaf's sphere tested; filter: that and each leaf's box and
// float filter against the rays, no exact root.  Returns a count that keeps
// the work alive (for nodes, the leaves reached).
enum class Stage { set_up, nodes, filter };
std::size_t closest_hit_stage(const TreeData& tree, const Ray* rays, std::size_t n, float t_min,
                              const double* best, Stage stage);

// The group's slab test against its rays' own: rays[0..n) in blocks as the
// batches take them, each block the batches would send down as a group
// counted in `groups`; for each such block and every node of the tree, the
// children one of its rays' own test visits (best +inf) that the group's
// test drops, or keys lower than the group's, and the leaves among them for
// which the leaves' test in lanes (GroupLeaf::rays_in_box) leaves out that
// ray's vector, the ray alone with its best at its own key for the leaf.  0 where the
// group's test holds each ray's; 0 groups without Highway, where no batch
// groups rays.
std::size_t group_test_faults(const TreeData& tree, const Ray* rays, std::size_t n, float t_min,
                              std::size_t& groups);

}  // namespace geometry::tree
