// The tree's probes without Highway (probes.hpp).

#include <cstddef>

#include "geometry/records.hpp"
#include "geometry/tree/probes.hpp"
#include "geometry/tree/tree_data.hpp"
#include "geometry/tree/tree_plain.hpp"

namespace geometry::tree {

std::size_t leaves_reached(const TreeData& tree, const Ray* rays, std::size_t n, float t_min, const double* best) {
    return plain::leaves_reached_many(tree, rays, n, t_min, best);
}

std::size_t group_test_faults(const TreeData& /* tree */, const Ray* /* rays */, std::size_t /* n */,
                              float /* t_min */, std::size_t& groups) {
    groups = 0;
    return 0;
}

}  // namespace geometry::tree
