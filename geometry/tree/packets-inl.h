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

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// Each ray's own slab terms, one ray per double lane: ray_setup's steps in
// the same order (the group shares the signs, so the rows are the group's).
struct RayTerms {
    HWY_ALIGN double inv[3][geometry::HWY_NAMESPACE::block_lanes];
    HWY_ALIGN double near_offset[3][geometry::HWY_NAMESPACE::block_lanes];
    HWY_ALIGN double far_offset[3][geometry::HWY_NAMESPACE::block_lanes];
};

HWY_INLINE void ray_terms(const geometry::HWY_NAMESPACE::BlockRays& b, const GroupSetup& g, double scale,
                          RayTerms& terms) {
    const block::DD dd;
    const std::size_t vector = hn::Lanes(dd);
    for (std::size_t first = 0; first < hn::Lanes(block::DW()); first += vector) {
        const block::VD ox = hn::Load(dd, b.wide[0] + first), oy = hn::Load(dd, b.wide[1] + first);
        const block::VD oz = hn::Load(dd, b.wide[2] + first);
        // Step: sigma, from each ray's own reach.
        const block::VD reach = hn::Max(hn::Abs(ox), hn::Max(hn::Abs(oy), hn::Abs(oz)));
        const block::VD sigma = hn::Mul(hn::Set(dd, pad_factor), hn::Add(reach, hn::Set(dd, scale)));
        for (std::size_t i = 0; i < 3; ++i) {
            // A ray that cannot find a hit may divide by zero here: its lane is never read.
            const block::VD o = hn::Load(dd, b.wide[i] + first);
            hn::Store(hn::Div(hn::Set(dd, 1.0), hn::Load(dd, b.wide[3 + i] + first)), dd,
                      terms.inv[i] + first);
            const block::VD below = hn::Add(o, sigma), above = hn::Sub(o, sigma);
            const bool negative = g.near_row[i] != i;
            hn::Store(negative ? above : below, dd, terms.near_offset[i] + first);
            hn::Store(negative ? below : above, dd, terms.far_offset[i] + first);
        }
    }
}

// The group of the block's rays that can find a hit (group_setup.hpp), the
// extremes of each component taken in float lanes.
template <class Bound>
HWY_INLINE bool block_group(const geometry::HWY_NAMESPACE::BlockRays& b, Bound t_min, double scale,
                            GroupSetup& g) {
    const block::DW dw;
    const auto valid = hn::Gt(hn::Load(dw, b.valid_narrow), hn::Zero(dw));
    const auto inf = hn::Set(dw, std::numeric_limits<float>::infinity());
    float lo[6], hi[6];
    for (std::size_t c = 0; c < 6; ++c) {
        const auto v = hn::Load(dw, b.narrow[c]);
        lo[c] = hn::GetLane(hn::MinOfLanes(dw, hn::IfThenElse(valid, v, inf)));
        hi[c] = hn::GetLane(hn::MaxOfLanes(dw, hn::IfThenElse(valid, v, hn::Neg(inf))));
    }
    const float o_lo[3] = {lo[0], lo[1], lo[2]}, o_hi[3] = {hi[0], hi[1], hi[2]};
    const float d_lo[3] = {lo[3], lo[4], lo[5]}, d_hi[3] = {hi[3], hi[4], hi[5]};
    return group_setup(o_lo, o_hi, d_lo, d_hi, least_t_min(b, hn::Lanes(dw), t_min), scale, g);
}

// A leaf for a group: each ray's own slab test against the leaf's box (the
// rule of node_slabs, one box and a ray per lane, with the ray's own best);
// the leaf is passed over when no ray would visit it, else its spheres meet
// the block in lanes.  The group's best is the greatest of its rays'
// nearest t (for Want::any, of the rays still without a hit), so that no ray
// loses a child it needs.
template <Want want, class Bound>
struct GroupLeaf {
    const TreeData& tree;
    const geometry::HWY_NAMESPACE::BlockRays& b;
    const geometry::HWY_NAMESPACE::Block& in;
    const GroupSetup& g;
    const RayTerms& terms;
    Bound t_min;
    block::Nearest (&nearest)[2];
    double bound;

    double best() const { return bound; }

    // Bit k set where a ray of vector k (rays k * Lanes(DD) on) would visit
    // the leaf in slot j of node by its own test.
    HWY_INLINE std::uint32_t rays_in_box(const Node& node, std::size_t j) const {
        const block::DD dd;
        const std::size_t vector = hn::Lanes(dd);
        const auto inf = hn::Set(dd, std::numeric_limits<double>::infinity());
        const auto zero = hn::Zero(dd);
        std::uint32_t parts = 0;
        for (std::size_t k = 0; k < geometry::HWY_NAMESPACE::parts(); ++k) {
            const std::size_t first = k * vector;
            // Step: the padded slabs, as node_slabs forms them.
            auto entry = hn::Neg(inf);
            auto exit = inf;
            for (std::size_t i = 0; i < 3; ++i) {
                const auto near_plane = hn::Set(dd, double{node.box[g.near_row[i]][j]});
                const auto far_plane = hn::Set(dd, double{node.box[g.far_row[i]][j]});
                const auto inv = hn::Load(dd, terms.inv[i] + first);
                const auto near =
                    hn::Mul(hn::Sub(near_plane, hn::Load(dd, terms.near_offset[i] + first)), inv);
                const auto far = hn::Mul(hn::Sub(far_plane, hn::Load(dd, terms.far_offset[i] + first)), inv);
                entry = hn::IfThenElse(hn::Gt(near, entry), near, entry);
                exit = hn::IfThenElse(hn::Lt(far, exit), far, exit);
            }
            // Step: the rule, each ray with its own best and t_min.
            const auto inside = hn::And(hn::Le(entry, zero), hn::Ge(exit, zero));
            const auto meets = hn::And(hn::And(hn::Le(entry, exit), hn::Le(entry, block::VD(nearest[k].t))),
                                       hn::Ge(exit, block::wide_bound(b.lower, first, t_min)));
            auto open = hn::Gt(hn::Load(dd, b.valid + first), zero);
            if (want == Want::any) {
                open = hn::And(open, hn::Lt(block::VD(nearest[k].index), zero));
            }
            if (!hn::AllFalse(dd, hn::And(open, hn::Or(inside, meets)))) {
                parts |= 1U << k;
            }
        }
        return parts;
    }

    HWY_INLINE bool visit(const Node& node, std::size_t j) {
        // A ray whose own test passes over the leaf needs none of its
        // spheres: its exact steps are left out, vector by vector.
        const std::uint32_t parts = rays_in_box(node, j);
        if (parts == 0) {
            return false;
        }
        const std::size_t first = node.child[j];
        const std::size_t count = node.count[j];
        for (std::size_t k = first; k < first + count; ++k) {
            if (block::visit_sphere<want>(b, in, t_min, tree.sphere(k), tree.order[k], nearest, parts)) {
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
    HWY_ALIGN double out[8][geometry::HWY_NAMESPACE::block_lanes] =
        {};  // rows 1-7 read only where row 0 found
    for (std::size_t first = 0; first < n; first += lanes) {
        const std::size_t count = n - first < lanes ? n - first : lanes;
        // A block where no ray can find a hit meets no sphere.
        if (!block::load_rays(rays, first, count, t_min, t_max, b)) {
            for (std::size_t i = 0; i < count; ++i) {
                found[first + i] = 0;
            }
            continue;
        }
        // Step: over a small tree, a whole block through the array's batch
        // where that is the faster for its width and its rays (tree_data.hpp,
        // array_crossover_for); whether they travel together is asked only
        // where the answer decides.
        const ArrayCrossover small = array_crossover_for(lanes);
        const bool whole = count == lanes && !tree.caller.empty();
        GroupSetup g;
        bool together = false;
        bool through_array = whole && tree.m <= std::min(small.group, small.alone);
        if (!through_array) {
            together = block_group(b, t_min, tree.scale, g);
            through_array = whole && tree.m <= (together ? small.group : small.alone);
        }
        if (through_array) {
            block::closest_block<want>(b, tree.caller.data(), tree.m, t_min, t_max, out);
            block::store_answers<want>(out, first, count, hits, index, found);
            continue;
        }
        if (!together) {
            // Step: rays that do not travel together go one by one.
            for (std::size_t i = first; i < first + count; ++i) {
                found[i] = want == Want::nearest
                               ? closest_one(tree, rays[i], t_min[i], t_max[i], hits[i], index[i])
                               : occluded_one(tree, rays[i], t_min[i], t_max[i]);
            }
            continue;
        }
        // Step: the group down the tree, each ray's nearest in its lane.
        block::Nearest nearest[2];
        block::nothing_found(b, t_max, nearest);
        const geometry::HWY_NAMESPACE::Block in = block::float_rays(b);
        HWY_ALIGN RayTerms terms;
        ray_terms(b, g, tree.scale, terms);
        GroupLeaf<want, Bound> leaf{tree, b, in, g, terms, t_min, nearest, 0.0};
        leaf.bound = leaf.greatest_t();
        traverse(tree, g, leaf);
        block::block_answers<want>(b, nearest, out);
        block::store_answers<want>(out, first, count, hits, index, found);
    }
}

}  // namespace geometry::tree::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_TREE_PACKETS_INL_H_
