// The tree's probes (probes.hpp), compiled once for each Highway target.

#include <cstddef>
#include <limits>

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

std::size_t leaves_reached_lanes(const TreeData& tree, const Ray* rays, std::size_t n, float t_min,
                                 const double* best) {
    return leaves_reached_many(tree, rays, n, t_min, best);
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
        if (!block::load_rays(rays, first, count, detail::SameBound{t_min}, detail::SameBound{std::numeric_limits<float>::infinity()}, b)) {
            continue;
        }
        GroupSetup g;
        if (!block_group(b, detail::SameBound{t_min}, tree.scale, g)) {
            continue;
        }
        ++groups;
        // Step: every node, the group's test against each valid ray's own.
        for (const Node& node : tree.nodes) {
            HWY_ALIGN double group_keys[tree_width];
            const std::uint32_t group_visits = node_slabs(node, g, inf, group_keys);
            for (std::size_t i = 0; i < count; ++i) {
                if (b.valid[i] == 0.0) {
                    continue;
                }
                HWY_ALIGN double keys[tree_width];
                std::uint32_t visits = node_slabs(node, ray_setup(rays[first + i], tree.scale, t_min), inf, keys);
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

HWY_EXPORT(leaves_reached_lanes);
HWY_EXPORT(group_test_faults_lanes);

std::size_t leaves_reached(const TreeData& tree, const Ray* rays, std::size_t n, float t_min, const double* best) {
    return HWY_DYNAMIC_DISPATCH(leaves_reached_lanes)(tree, rays, n, t_min, best);
}

std::size_t group_test_faults(const TreeData& tree, const Ray* rays, std::size_t n, float t_min,
                              std::size_t& groups) {
    return HWY_DYNAMIC_DISPATCH(group_test_faults_lanes)(tree, rays, n, t_min, groups);
}

}  // namespace geometry::tree
#endif  // HWY_ONCE
