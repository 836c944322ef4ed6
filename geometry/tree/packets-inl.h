// The tree's batches in groups: a block of consecutive rays of the caller's
// batch that travel together (group_setup.hpp decides, from the rays as
// given) goes down the tree as one group, one node test for all of them
// (node_slabs over a GroupSetup), each ray's interval and nearest kept in
// its lane, and every leaf met tested against the block in lanes as the
// array's batch tests a sphere (lanes/closest_hit-inl.h, visit_sphere).  A
// block whose rays do not travel together goes ray by ray.  The group's
// test drops no box that one of its rays would visit, and testing a sphere
// a ray would not have met changes nothing of the least (t, index), so each
// ray's answer is its own (docs/sphere-tree.md, "Groups of rays").
// Included once per target (Highway's -inl.h style).

#if defined(GEOMETRY_TREE_PACKETS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_TREE_PACKETS_INL_H_
#undef GEOMETRY_TREE_PACKETS_INL_H_
#else
#define GEOMETRY_TREE_PACKETS_INL_H_
#endif

#include <cstddef>
#include <limits>

#include "geometry/geometry.hpp"
#include "geometry/lanes/closest_hit-inl.h"
#include "geometry/spheres/interval.hpp"
#include "geometry/tree/group_setup.hpp"
#include "geometry/tree/tree_data.hpp"
#include "geometry/tree/tree_lanes-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace geometry::tree::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

namespace block = geometry::sphere_lanes::HWY_NAMESPACE;
using block::Want;

// The least t_min of the block's rays that can find a hit.
HWY_INLINE double least_t_min(const geometry::HWY_NAMESPACE::BlockRays& /* b */, std::size_t /* lanes */,
                              detail::SameBound t_min) {
    return double{t_min.value};
}

HWY_INLINE double least_t_min(const geometry::HWY_NAMESPACE::BlockRays& b, std::size_t lanes,
                              const float* /* t_min */) {
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < lanes; ++i) {
        least = b.valid[i] != 0.0 && b.lower[i] < least ? b.lower[i] : least;
    }
    return least;
}

// A leaf for a group: its spheres against the block in lanes; the group's
// best is the greatest of its rays' nearest t (for Want::any, of the rays
// still without a hit), so that no ray loses a child it needs.
template <Want want, class Bound>
struct GroupLeaf {
    const TreeData& tree;
    const geometry::HWY_NAMESPACE::BlockRays& b;
    const geometry::HWY_NAMESPACE::Block& in;
    Bound t_min;
    block::Nearest (&nearest)[2];
    double bound;

    double best() const { return bound; }

    HWY_INLINE bool visit(std::size_t first, std::size_t count) {
        for (std::size_t k = first; k < first + count; ++k) {
            if (block::visit_sphere<want>(b, in, t_min, tree.sphere(k), tree.order[k], nearest)) {
                return true;
            }
        }
        bound = greatest_t();
        return false;
    }

    HWY_INLINE double greatest_t() const {
        const block::DD dd;
        const std::size_t vector = hn::Lanes(dd);
        HWY_ALIGN double t[geometry::HWY_NAMESPACE::block_lanes];
        HWY_ALIGN double index[geometry::HWY_NAMESPACE::block_lanes];
        for (std::size_t k = 0; k < geometry::HWY_NAMESPACE::parts(); ++k) {
            hn::Store(block::VD(nearest[k].t), dd, t + k * vector);
            hn::Store(block::VD(nearest[k].index), dd, index + k * vector);
        }
        double greatest = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < hn::Lanes(block::DW()); ++i) {
            const bool open = b.valid[i] != 0.0 && (want == Want::nearest || index[i] < 0.0);
            greatest = open && t[i] > greatest ? t[i] : greatest;
        }
        return greatest;
    }
};

// The batch: rays[i] over its interval as Bound reads it (spheres/interval.hpp),
// in blocks of the array's batch; for Want::any, hits and index are not written.
template <Want want, class Bound>
HWY_INLINE void group_rays(const TreeData& tree, const Ray* rays, std::size_t n, Bound t_min, Bound t_max,
                           Hit* hits, std::size_t* index, int* found) {
    const std::size_t lanes = hn::Lanes(block::DW());
    HWY_ALIGN geometry::HWY_NAMESPACE::BlockRays b;
    HWY_ALIGN double out[8][geometry::HWY_NAMESPACE::block_lanes] = {};  // rows 1-7 read only where row 0 found
    for (std::size_t first = 0; first < n; first += lanes) {
        const std::size_t count = n - first < lanes ? n - first : lanes;
        // A block where no ray can find a hit meets no sphere.
        if (!block::load_rays(rays, first, count, t_min, t_max, b)) {
            for (std::size_t i = 0; i < count; ++i) {
                found[first + i] = 0;
            }
            continue;
        }
        GroupSetup g;
        if (!group_setup(b.narrow, b.valid_narrow, lanes, least_t_min(b, lanes, t_min), tree.scale, g)) {
            // Step: rays that do not travel together go one by one.
            for (std::size_t i = first; i < first + count; ++i) {
                found[i] = want == Want::nearest ? closest_one(tree, rays[i], t_min[i], t_max[i], hits[i], index[i])
                                                 : occluded_one(tree, rays[i], t_min[i], t_max[i]);
            }
            continue;
        }
        // Step: the group down the tree, each ray's nearest in its lane.
        block::Nearest nearest[2];
        block::nothing_found(b, t_max, nearest);
        const geometry::HWY_NAMESPACE::Block in = block::float_rays(b);
        GroupLeaf<want, Bound> leaf{tree, b, in, t_min, nearest, 0.0};
        leaf.bound = leaf.greatest_t();
        traverse(tree, g, leaf);
        block::block_answers<want>(b, nearest, out);
        block::store_answers<want>(out, first, count, hits, index, found);
    }
}

}  // namespace geometry::tree::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_TREE_PACKETS_INL_H_
