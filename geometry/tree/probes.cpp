// The tree's probes (probes.hpp), compiled once for each Highway target.

#include <cstddef>
#include <limits>
#include <vector>

#include "geometry/records.hpp"
#include "geometry/spheres/validity.hpp"
#include "geometry/tree/probes.hpp"
#include "geometry/tree/tree_data.hpp"

// Re-includes this file once per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "geometry/tree/probes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "geometry/tree/packets-inl.h"

HWY_BEFORE_NAMESPACE();
namespace geometry::tree::HWY_NAMESPACE {

// A leaf of one ray for Stage::filter: the float filter over its spheres.
struct FilterRayLeaf {
    const TreeData& tree;
    const Ray& ray;
    double fixed;
    std::size_t& kept;

    double best() const { return fixed; }
    bool visit(const Node& node, std::size_t j) {
        const std::size_t lanes = hn::Lanes(DL());
        HWY_ALIGN float survivors[leaf_most];
        for (std::size_t k = 0; k < node.count[j]; k += lanes) {
            const std::size_t here = node.count[j] - k < lanes ? node.count[j] - k : lanes;
            kept += leaf_survivors(tree, ray, node.child[j] + k, here, survivors) ? 1U : 0U;
        }
        return false;
    }
};

// A leaf of a group for Stage::filter: its box against each ray, then the
// float filter for each sphere against the block, as the batch takes them.
struct FilterGroupLeaf {
    const GroupLeaf<Want::nearest, detail::SameBound>& group;
    std::size_t& kept;

    double best() const { return group.best(); }
    bool visit(const Node& node, std::size_t j) {
        if (group.rays_in_box(node, j) == 0) {
            return false;
        }
        for (std::size_t k = node.child[j]; k < node.child[j] + node.count[j]; ++k) {
            kept += hn::AllTrue(block::DW(), block::sphere_misses(group.in, group.tree.sphere(k))) ? 0U : 1U;
        }
        return false;
    }
};

// Nothing found yet for the block, each ray's best fixed at best[i] (one
// block's lanes, aligned).
HWY_INLINE void best_fixed(const geometry::HWY_NAMESPACE::BlockRays& b, const double* best,
                           block::Nearest (&nearest)[2]) {
    block::nothing_found(b, detail::SameBound{std::numeric_limits<float>::infinity()}, nearest);
    for (std::size_t k = 0; k < geometry::HWY_NAMESPACE::parts(); ++k) {
        nearest[k].t = hn::Load(block::DD(), best + k * hn::Lanes(block::DD()));
    }
}

std::size_t closest_hit_stage_lanes(const TreeData& tree, const Ray* rays, std::size_t n, float t_min,
                                    const double* best, Stage stage) {
    const std::size_t lanes = hn::Lanes(block::DW());
    const detail::SameBound lower{t_min}, upper{std::numeric_limits<float>::infinity()};
    std::size_t kept = 0;
    for (std::size_t first = 0; first < n; first += lanes) {
        const std::size_t count = n - first < lanes ? n - first : lanes;
        HWY_ALIGN geometry::HWY_NAMESPACE::BlockRays b;
        if (!block::load_rays(rays, first, count, lower, upper, b)) {
            continue;
        }
        GroupSetup g;
        if (!block_group(b, lower, tree.scale, g)) {
            // Step: the rays one by one, as the batch takes them.
            for (std::size_t i = 0; i < count; ++i) {
                if (b.valid[i] == 0.0) {
                    continue;
                }
                const RaySetup setup = ray_setup(rays[first + i], tree.scale, t_min);
                if (stage == Stage::set_up) {
                    kept += setup.near_row[0];
                } else if (stage == Stage::nodes) {
                    CountLeaf leaf{best[first + i], 0};
                    traverse(tree, setup, leaf);
                    kept += leaf.leaves;
                } else {
                    FilterRayLeaf leaf{tree, rays[first + i], best[first + i], kept};
                    traverse(tree, setup, leaf);
                }
            }
            continue;
        }
        // Step: the group, each ray's best fixed in its lane.
        HWY_ALIGN RayTerms terms;
        ray_terms(b, g, tree.scale, terms);
        if (stage == Stage::set_up) {
            kept += g.near_row[0];
            continue;
        }
        HWY_ALIGN double fixed[geometry::HWY_NAMESPACE::block_lanes] = {};
        for (std::size_t i = 0; i < count; ++i) {
            fixed[i] = best[first + i];
        }
        block::Nearest nearest[2];
        best_fixed(b, fixed, nearest);
        const geometry::HWY_NAMESPACE::Block in = block::float_rays(b);
        GroupLeaf<Want::nearest, detail::SameBound> group{tree, b, in, g, terms, lower, nearest, 0.0};
        group.bound = group.greatest_t();
        if (stage == Stage::nodes) {
            CountLeaf leaf{group.bound, 0};
            traverse(tree, g, leaf);
            kept += leaf.leaves;
        } else {
            FilterGroupLeaf leaf{group, kept};
            traverse(tree, g, leaf);
        }
    }
    return kept;
}

std::size_t group_test_faults_lanes(const TreeData& tree, const Ray* rays, std::size_t n, float t_min,
                                    std::size_t& groups) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::size_t lanes = hn::Lanes(block::DW());
    std::size_t faults = 0;
    groups = 0;
    for (std::size_t first = 0; first < n; first += lanes) {
        const std::size_t count = n - first < lanes ? n - first : lanes;
        // Step: the block as the batches load it, and its group if it is one.
        HWY_ALIGN geometry::HWY_NAMESPACE::BlockRays b;
        if (!block::load_rays(rays, first, count, detail::SameBound{t_min},
                              detail::SameBound{std::numeric_limits<float>::infinity()}, b)) {
            continue;
        }
        GroupSetup g;
        if (!block_group(b, detail::SameBound{t_min}, tree.scale, g)) {
            continue;
        }
        ++groups;
        // Step: the leaves' test in lanes for each ray alone: the block with
        // only that ray valid, nothing found yet.
        HWY_ALIGN RayTerms terms;
        ray_terms(b, g, tree.scale, terms);
        const geometry::HWY_NAMESPACE::Block in = block::float_rays(b);
        // On the stack, aligned as the lanes load it (a std::vector's block
        // was not, with 32-bit MinGW: an SSE compare on it faulted).
        HWY_ALIGN geometry::HWY_NAMESPACE::BlockRays alone = b;
        // Step: every node, the group's test against each valid ray's own.
        for (const Node& node : tree.nodes) {
            HWY_ALIGN double group_keys[tree_width];
            const std::uint32_t group_visits = node_slabs(node, g, inf, group_keys);
            for (std::size_t i = 0; i < count; ++i) {
                if (b.valid[i] == 0.0) {
                    continue;
                }
                // The ray's own test in the group's precision: the proof
                // holds the one by the other (a ray alone may take floats
                // where its group does not).
                HWY_ALIGN double keys[tree_width];
                RaySetup setup = ray_setup(rays[first + i], tree.scale, t_min);
                setup.narrow = setup.narrow && g.narrow;
                std::uint32_t visits = node_slabs(node, setup, inf, keys);
                // Each leaf the ray's double test visits passes the leaves'
                // test (in double) with the ray alone and its best at its own
                // key: the same steps give the same entry.
                HWY_ALIGN double wide_keys[tree_width];
                const std::uint32_t wide_visits = slabs(DB(), node, setup, inf, wide_keys);
                for (std::uint32_t own = wide_visits; own != 0; own &= own - 1) {
                    const auto j = static_cast<std::size_t>(lowest_bit(own));
                    if (node.count[j] == 0) {
                        continue;
                    }
                    HWY_ALIGN double best[geometry::HWY_NAMESPACE::block_lanes];
                    for (std::size_t k = 0; k < geometry::HWY_NAMESPACE::block_lanes; ++k) {
                        best[k] = k == i ? wide_keys[j] : inf;
                    }
                    block::Nearest nearest[2];
                    for (std::size_t k = 0; k < lanes; ++k) {
                        alone.valid[k] = k == i ? b.valid[k] : 0.0;
                    }
                    best_fixed(alone, best, nearest);
                    const GroupLeaf<Want::nearest, detail::SameBound> leaf{
                        tree, alone, in, g, terms, detail::SameBound{t_min}, nearest, inf};
                    const std::size_t part = i / hn::Lanes(block::DD());
                    faults += ((leaf.rays_in_box(node, j) >> part) & 1U) != 0 ? 0U : 1U;
                }
                faults += hwy::PopCount(visits & ~group_visits);
                visits &= group_visits;
                while (visits != 0) {
                    const auto j = static_cast<std::size_t>(lowest_bit(visits));
                    visits &= visits - 1;
                    faults += group_keys[j] > keys[j] ? 1 : 0;
                }
            }
        }
    }
    return faults;
}

}  // namespace geometry::tree::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace geometry::tree {

HWY_EXPORT(group_test_faults_lanes);
HWY_EXPORT(closest_hit_stage_lanes);

std::size_t closest_hit_stage(const TreeData& tree, const Ray* rays, std::size_t n, float t_min,
                              const double* best, Stage stage) {
    return HWY_DYNAMIC_DISPATCH(closest_hit_stage_lanes)(tree, rays, n, t_min, best, stage);
}

std::size_t group_test_faults(const TreeData& tree, const Ray* rays, std::size_t n, float t_min,
                              std::size_t& groups) {
    return HWY_DYNAMIC_DISPATCH(group_test_faults_lanes)(tree, rays, n, t_min, groups);
}

}  // namespace geometry::tree
#endif  // HWY_ONCE
