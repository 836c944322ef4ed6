// The tree's kernel in lanes, per Highway target: a node's children's slabs
// in double lanes (one child per lane, the float boxes widened exactly), a
// leaf's spheres through the certain-miss filter in float lanes, then the
// exact double path (spheres/sphere_quadratic.hpp) for the lanes it leaves.  Then the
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

#include "geometry/geometry.hpp"
#include "geometry/lanes/certain_miss-inl.h"
#include "geometry/lanes/lanes-inl.h"
#include "geometry/lanes/sphere_quadratic-inl.h"
#include "geometry/spheres/sphere_quadratic.hpp"
#include "geometry/spheres/validity.hpp"
#include "geometry/tree/group_setup.hpp"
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

using geometry::HWY_NAMESPACE::certain_miss_least_radius2;
using geometry::HWY_NAMESPACE::sum3;
namespace sphere_lanes = geometry::sphere_lanes::HWY_NAMESPACE;

// The slab test runs in double lanes (DB) from a setup's double terms, or
// in float lanes (DBF) from its float ones (where s.narrow): the same steps,
// every operation rounded to the lanes' type (docs/sphere-tree.md, lemmas 3
// and 3f).  A setup's terms in the lanes' precision:
HWY_INLINE const double* terms(DB /* d */, const double* wide, const float* /* narrow */) { return wide; }
HWY_INLINE const float* terms(DBF /* d */, const double* /* wide */, const float* narrow) { return narrow; }

// A row of a node's box: its floats promoted to double lanes, or as they are.
HWY_INLINE hn::Vec<DB> planes(DB d, const float* row) { return hn::PromoteTo(d, hn::LoadU(DBF(), row)); }
HWY_INLINE hn::Vec<DBF> planes(DBF d, const float* row) { return hn::LoadU(d, row); }

// best, in float the least float not below it, which keeps every child the
// comparison in double would keep.
HWY_INLINE hn::Vec<DB> at_most(DB d, double best) { return hn::Set(d, best); }
HWY_INLINE hn::Vec<DBF> at_most(DBF d, double best) { return hn::Set(d, float_not_below(best)); }

// The keys, in double: a float's is exact.
HWY_INLINE void store_keys(hn::Vec<DB> keys, double* to) { hn::StoreU(keys, DB(), to); }
HWY_INLINE void store_keys(hn::Vec<DBF> keys, double* to) { hn::StoreU(hn::PromoteTo(DB(), keys), DB(), to); }

// A slab's t at its planes from a = plane - offset on axis i: for one ray
// a * (1/d_i); for a group, the least (entry) or the greatest (exit) of a
// times the group's extreme inverses, which bound a times any of its rays'
// (docs/sphere-tree.md, lemma 4).
template <class D>
HWY_INLINE hn::Vec<D> near_t(D d, const RaySetup& s, std::size_t i, hn::Vec<D> a) {
    return hn::Mul(a, hn::Set(d, terms(d, s.inv, s.narrow_inv)[i]));
}
template <class D>
HWY_INLINE hn::Vec<D> far_t(D d, const RaySetup& s, std::size_t i, hn::Vec<D> a) {
    return near_t(d, s, i, a);
}
template <class D>
HWY_INLINE hn::Vec<D> near_t(D d, const GroupSetup& g, std::size_t i, hn::Vec<D> a) {
    return hn::Min(hn::Mul(a, hn::Set(d, terms(d, g.inv_lo, g.narrow_inv_lo)[i])),
                   hn::Mul(a, hn::Set(d, terms(d, g.inv_hi, g.narrow_inv_hi)[i])));
}
template <class D>
HWY_INLINE hn::Vec<D> far_t(D d, const GroupSetup& g, std::size_t i, hn::Vec<D> a) {
    return hn::Max(hn::Mul(a, hn::Set(d, terms(d, g.inv_lo, g.narrow_inv_lo)[i])),
                   hn::Mul(a, hn::Set(d, terms(d, g.inv_hi, g.narrow_inv_hi)[i])));
}

// The children to visit as bits, and keys[j] for each child slot
// (traversal-inl.h), for one ray (RaySetup) or a group (GroupSetup), in the
// lanes of d; each step is proved in docs/sphere-tree.md.
template <class D, class Setup>
HWY_INLINE std::uint32_t slabs(D d, const Node& node, const Setup& s, double best, double* keys) {
    using T = hn::TFromD<D>;
    const auto inf = hn::Set(d, std::numeric_limits<T>::infinity());
    const auto minus_inf = hn::Neg(inf);
    const auto zero = hn::Zero(d);
    const auto best_bound = at_most(d, best);
    const auto t_min = hn::Set(d, static_cast<T>(s.t_min));  // exact: a float's
    const T* near_offset = terms(d, s.near_offset, s.narrow_near_offset);
    const T* far_offset = terms(d, s.far_offset, s.narrow_far_offset);
    std::uint32_t visit = 0;
    for (std::size_t j = 0; j < tree_width; j += hn::Lanes(d)) {
        // Step: the padded slabs.  A NaN (a plane through an origin whose
        // direction has a zero there) fails the comparison and is passed over.
        auto entry = minus_inf;
        auto exit = inf;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto near =
                near_t(d, s, i, hn::Sub(planes(d, node.box[s.near_row[i]] + j), hn::Set(d, near_offset[i])));
            const auto far =
                far_t(d, s, i, hn::Sub(planes(d, node.box[s.far_row[i]] + j), hn::Set(d, far_offset[i])));
            entry = hn::IfThenElse(hn::Gt(near, entry), near, entry);
            exit = hn::IfThenElse(hn::Lt(far, exit), far, exit);
        }
        // Step: a box that holds the origin is always entered, from -inf.
        const auto inside = hn::And(hn::Le(entry, zero), hn::Ge(exit, zero));
        const auto meets =
            hn::And(hn::And(hn::Le(entry, exit), hn::Le(entry, best_bound)), hn::Ge(exit, t_min));
        std::uint8_t bits[8] = {};
        hn::StoreMaskBits(d, hn::Or(inside, meets), bits);
        visit |= std::uint32_t{bits[0]} << j;
        store_keys(hn::IfThenElse(inside, minus_inf, entry), keys + j);
    }
    return visit;
}

// A ray or a group takes the float test where its bounds hold (measured:
// docs/performance.md).
template <class Setup>
HWY_INLINE std::uint32_t node_slabs(const Node& node, const Setup& s, double best, double* keys) {
    return s.narrow ? slabs(DBF(), node, s, best, keys) : slabs(DB(), node, s, best, keys);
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
    const auto covered =
        hn::And(hn::Ge(r2, hn::Set(d, certain_miss_least_radius2)),
                hn::Le(r2, hn::Set(d, geometry::HWY_NAMESPACE::certain_miss_greatest_length2)));
    const auto miss = hn::And(covered, geometry::HWY_NAMESPACE::certain_miss(
                                           d, fx, fy, fz, hn::Set(d, ray.direction.x),
                                           hn::Set(d, ray.direction.y), hn::Set(d, ray.direction.z), r2));
    const auto keep = hn::AndNot(miss, hn::FirstN(d, here));
    hn::StoreU(hn::IfThenElseZero(keep, hn::Set(d, 1.0F)), d, kept);
    return !hn::AllFalse(d, keep);
}

// One sphere per double lane, as many lanes as a leaf has spheres at most.
using DS = hn::CappedTag<double, leaf_most>;
using DSF = hn::Rebind<float, DS>;

// The exact path of spheres/sphere_quadratic.hpp (sphere_quadratic, sphere_roots, root_in) for
// the spheres first.. of a leaf, one per lane, the roots by the array's
// steps in lanes (lanes/sphere_quadratic-inl.h): every operation there is
// one IEEE double operation here, in the same order, so each lane's t is the
// one-sphere t's bits.  t[i] gets the first root in (t_min, t_max), or NaN
// where there is none; far[i] 1 where it is the far root.
HWY_INLINE bool leaf_roots(const TreeData& tree, const Ray& ray, std::size_t first, std::size_t here,
                           double t_min, double t_max, double* t, double* far) {
    const DS d;
    const DSF df;
    const auto cx = hn::PromoteTo(d, hn::LoadU(df, tree.cx.data() + first));
    const auto cy = hn::PromoteTo(d, hn::LoadU(df, tree.cy.data() + first));
    const auto cz = hn::PromoteTo(d, hn::LoadU(df, tree.cz.data() + first));
    const auto r = hn::PromoteTo(d, hn::LoadU(df, tree.r.data() + first));
    // Step: valid_sphere in lanes: finite centre, 0 < r < inf; and the leaf's lanes only.
    const auto inf = hn::Set(d, std::numeric_limits<double>::infinity());
    const auto finite = [&](decltype(cx) v) { return hn::Lt(hn::Abs(v), inf); };
    const auto valid = hn::And(hn::And(hn::And(finite(cx), finite(cy)), hn::And(finite(cz), hn::Lt(r, inf))),
                               hn::And(hn::Gt(r, hn::Zero(d)), hn::FirstN(d, here)));
    const auto dx = hn::Set(d, double{ray.direction.x});
    const auto dy = hn::Set(d, double{ray.direction.y});
    const auto dz = hn::Set(d, double{ray.direction.z});
    const auto r2 = hn::Mul(r, r);  // exact
    // Step: offset of the origin from the centre.
    const auto fx = hn::Sub(hn::Set(d, double{ray.origin.x}), cx);
    const auto fy = hn::Sub(hn::Set(d, double{ray.origin.y}), cy);
    const auto fz = hn::Sub(hn::Set(d, double{ray.origin.z}), cz);
    hn::Mask<DS> real;
    hn::Vec<DS> near, far_t;
    if (!sphere_lanes::sphere_roots(d, dx, dy, dz, fx, fy, fz, r2, valid, real, near, far_t)) {
        return false;
    }
    // Step: the first root inside the open interval.
    const auto lower = hn::Set(d, t_min);
    const auto upper = hn::Set(d, t_max);
    const auto near_in = hn::And(real, hn::And(hn::Lt(lower, near), hn::Lt(near, upper)));
    const auto far_in =
        hn::AndNot(near_in, hn::And(real, hn::And(hn::Lt(lower, far_t), hn::Lt(far_t, upper))));
    const auto found = hn::Or(near_in, far_in);
    if (hn::AllFalse(d, found)) {
        return false;
    }
    const auto nan = hn::Set(d, std::numeric_limits<double>::quiet_NaN());
    hn::StoreU(hn::IfThenElse(near_in, near, hn::IfThenElse(far_in, far_t, nan)), d, t);
    hn::StoreU(hn::IfThenElseZero(far_in, hn::Set(d, 1.0)), d, far);
    return true;
}

HWY_INLINE void leaf_nearest(const TreeData& tree, const Ray& ray, std::size_t first, std::size_t count,
                             float t_min, float t_max, Nearest& nearest) {
    const std::size_t float_lanes = hn::Lanes(DL());
    const std::size_t double_lanes = hn::Lanes(DS());
    // Step: certain misses in float lanes; a leaf they all miss is done.
    bool any = false;
    for (std::size_t j = 0; j < count && !any; j += float_lanes) {
        HWY_ALIGN float kept[leaf_most];
        any = leaf_survivors(tree, ray, first + j, count - j < float_lanes ? count - j : float_lanes, kept);
    }
    if (!any) {
        return;
    }
    // Step: the exact roots in double lanes, then the least (t, index) in order.
    for (std::size_t j = 0; j < count; j += double_lanes) {
        const std::size_t here = count - j < double_lanes ? count - j : double_lanes;
        HWY_ALIGN double t[leaf_most];
        HWY_ALIGN double far[leaf_most];
        if (!leaf_roots(tree, ray, first + j, here, t_min, t_max, t, far)) {
            continue;
        }
        for (std::size_t i = 0; i < here; ++i) {
            const std::size_t k = first + j + i;
            const std::uint32_t index = tree.order[k];
            if (t[i] < nearest.t || (t[i] == nearest.t && index < nearest.index)) {
                nearest = Nearest{t[i], k, index, far[i] != 0.0};
            }
        }
    }
}

HWY_INLINE bool leaf_any(const TreeData& tree, const Ray& ray, std::size_t first, std::size_t count,
                         float t_min, float t_max) {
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
