// The tree's kernel in lanes, per Highway target: a node's children's slabs
// in double lanes (one child per lane, the float boxes widened exactly), a
// leaf's spheres through the certain-miss filter in float lanes, then the
// exact double path (sphere.hpp) for the lanes it leaves.  Then the
// traversal itself (traversal-inl.h) in the target's namespace.  Included
// once per target from tree_targets.cpp (Highway's -inl.h style).

#if defined(GEOMETRY_TREE_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_TREE_LANES_INL_H_
#undef GEOMETRY_TREE_LANES_INL_H_
#else
#define GEOMETRY_TREE_LANES_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <limits>

#include "geometry/certain_miss-inl.h"
#include "geometry/geometry.hpp"
#include "geometry/sphere.hpp"
#include "geometry/tree/leaf_exact.hpp"
#include "geometry/tree/ray_setup.hpp"
#include "geometry/tree/tree_data.hpp"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace geometry::tree::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One child per double lane, as many lanes as a node has children at most.
using DB = hn::CappedTag<double, tree_width>;
using DBF = hn::Rebind<float, DB>;
// One sphere of a leaf per float lane.
using DL = hn::CappedTag<float, leaf_most>;

// The squared radii, as floats, that the certain-miss filter's proof covers
// (docs/miss-filter.md, "The range"); other spheres go the exact way only.
// The batch closest_hit keeps the same bound privately (batch_spheres.cpp).
constexpr float filter_least_radius2 = 0x1p-60F;

// flags[j] and keys[j] for each child slot (traversal-inl.h); each step is
// proved in docs/sphere-tree.md.
HWY_INLINE void node_slabs(const Node& node, const RaySetup& s, double best, double* keys, double* flags) {
    const DB d;
    const DBF df;
    const auto inf = hn::Set(d, std::numeric_limits<double>::infinity());
    const auto minus_inf = hn::Neg(inf);
    const auto zero = hn::Zero(d);
    for (std::size_t j = 0; j < tree_width; j += hn::Lanes(d)) {
        // Step: the padded slabs.  A NaN (a plane through an origin whose
        // direction has a zero there) fails the comparison and is passed over.
        auto entry = minus_inf;
        auto exit = inf;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto near_plane = hn::PromoteTo(d, hn::LoadU(df, node.box[s.near_row[i]] + j));
            const auto far_plane = hn::PromoteTo(d, hn::LoadU(df, node.box[s.far_row[i]] + j));
            const auto inv = hn::Set(d, s.inv[i]);
            const auto near = hn::Mul(hn::Sub(near_plane, hn::Set(d, s.near_offset[i])), inv);
            const auto far = hn::Mul(hn::Sub(far_plane, hn::Set(d, s.far_offset[i])), inv);
            entry = hn::IfThenElse(hn::Gt(near, entry), near, entry);
            exit = hn::IfThenElse(hn::Lt(far, exit), far, exit);
        }
        // Step: a box that holds the origin is always entered, from -inf.
        const auto inside = hn::And(hn::Le(entry, zero), hn::Ge(exit, zero));
        const auto meets =
            hn::And(hn::And(hn::Le(entry, exit), hn::Le(entry, hn::Set(d, best))), hn::Ge(exit, hn::Set(d, s.t_min)));
        hn::StoreU(hn::IfThenElseZero(hn::Or(inside, meets), hn::Set(d, 1.0)), d, flags + j);
        hn::StoreU(hn::IfThenElse(inside, minus_inf, entry), d, keys + j);
    }
}

// kept[i] = 1 for the spheres first..first+here (tree order) the filter does
// not take for certain misses, 0 for the rest; returns whether any is kept.
HWY_INLINE bool leaf_survivors(const TreeData& tree, const Ray& ray, std::size_t first, std::size_t here,
                               float* kept) {
    const DL d;
    const auto cx = hn::LoadU(d, tree.cx.data() + first);
    const auto cy = hn::LoadU(d, tree.cy.data() + first);
    const auto cz = hn::LoadU(d, tree.cz.data() + first);
    const auto r = hn::LoadU(d, tree.r.data() + first);
    // Step: origin minus centre and the squared radius, in float as the filter takes them.
    const auto fx = hn::Sub(hn::Set(d, ray.origin.x), cx);
    const auto fy = hn::Sub(hn::Set(d, ray.origin.y), cy);
    const auto fz = hn::Sub(hn::Set(d, ray.origin.z), cz);
    const auto r2 = hn::Mul(r, r);
    const auto covered = hn::And(hn::Ge(r2, hn::Set(d, filter_least_radius2)),
                                 hn::Le(r2, hn::Set(d, geometry::HWY_NAMESPACE::certain_miss_greatest_length2)));
    const auto miss = hn::And(
        covered, geometry::HWY_NAMESPACE::certain_miss(d, fx, fy, fz, hn::Set(d, ray.direction.x),
                                                       hn::Set(d, ray.direction.y), hn::Set(d, ray.direction.z), r2));
    const auto keep = hn::AndNot(miss, hn::FirstN(d, here));
    hn::StoreU(hn::IfThenElseZero(keep, hn::Set(d, 1.0F)), d, kept);
    return !hn::AllFalse(d, keep);
}

HWY_INLINE void leaf_nearest(const TreeData& tree, const Ray& ray, std::size_t first, std::size_t count, float t_min,
                             float t_max, Nearest& nearest) {
    const std::size_t lanes = hn::Lanes(DL());
    for (std::size_t j = 0; j < count; j += lanes) {
        const std::size_t here = count - j < lanes ? count - j : lanes;
        HWY_ALIGN float kept[leaf_most];
        if (!leaf_survivors(tree, ray, first + j, here, kept)) {
            continue;
        }
        for (std::size_t i = 0; i < here; ++i) {
            if (kept[i] != 0.0F) {
                exact_nearest(tree, ray, first + j + i, t_min, t_max, nearest);
            }
        }
    }
}

HWY_INLINE bool leaf_any(const TreeData& tree, const Ray& ray, std::size_t first, std::size_t count, float t_min,
                         float t_max) {
    const std::size_t lanes = hn::Lanes(DL());
    for (std::size_t j = 0; j < count; j += lanes) {
        const std::size_t here = count - j < lanes ? count - j : lanes;
        HWY_ALIGN float kept[leaf_most];
        if (!leaf_survivors(tree, ray, first + j, here, kept)) {
            continue;
        }
        for (std::size_t i = 0; i < here; ++i) {
            if (kept[i] != 0.0F && exact_any(tree, ray, first + j + i, t_min, t_max)) {
                return true;
            }
        }
    }
    return false;
}

#include "geometry/tree/traversal-inl.h"

}  // namespace geometry::tree::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_TREE_LANES_INL_H_
