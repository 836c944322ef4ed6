// The tree's probes without Highway (probes.hpp).

#include <cstddef>

#include "geometry/records.hpp"
#include "geometry/spheres/validity.hpp"
#include "geometry/tree/probes.hpp"
#include "geometry/tree/ray_setup.hpp"
#include "geometry/tree/tree_data.hpp"
#include "geometry/tree/tree_plain.hpp"

namespace geometry::tree {

std::size_t closest_hit_stage(const TreeData& tree, const Ray* rays, std::size_t n, float t_min,
                              const double* best, Stage stage) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Guard: a ray the loop cannot trace has no set-up.
        if (!detail::valid_ray(rays[i])) {
            continue;
        }
        const RaySetup setup = ray_setup(rays[i], tree.scale, t_min);
        if (stage == Stage::set_up) {
            kept += setup.near_row[0];
            continue;
        }
        // Without lanes there is no filter: the nodes are the floor.
        plain::CountLeaf leaf{best[i], 0};
        plain::traverse(tree, setup, leaf);
        kept += leaf.leaves;
    }
    return kept;
}

std::size_t group_test_faults(const TreeData& /* tree */, const Ray* /* rays */, std::size_t /* n */,
                              float /* t_min */, std::size_t& groups) {
    groups = 0;
    return 0;
}

}  // namespace geometry::tree
