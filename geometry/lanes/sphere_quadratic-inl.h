// A sphere anywhere against a vector of rays, one ray per lane of double:
// spheres/sphere_quadratic.hpp step for step, with the same names and in the
// same order.  Every operation there is one IEEE double operation here, so
// each lane gives the one-ray result's bits.  Included once per target
// (Highway's -inl.h style).

#if defined(GEOMETRY_LANES_SPHERE_QUADRATIC_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_SPHERE_QUADRATIC_INL_H_
#undef GEOMETRY_LANES_SPHERE_QUADRATIC_INL_H_
#else
#define GEOMETRY_LANES_SPHERE_QUADRATIC_INL_H_
#endif

#include <cstddef>

#include <hwy/highway.h>

#include "geometry/lanes/lanes-inl.h"
#include "geometry/records.hpp"

HWY_BEFORE_NAMESPACE();
namespace geometry::sphere_lanes::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

namespace lanes = geometry::HWY_NAMESPACE;

using lanes::block_lanes;
using lanes::BlockRays;
using lanes::DD;
using lanes::DF;
using lanes::DW;
using lanes::max_lanes;
using lanes::Stored;
using lanes::sum3;
using lanes::VW;
using VD = hn::Vec<DD>;
using MD = hn::Mask<DD>;

// The nearest sphere found so far for one vector of rays.
struct Nearest {
    Stored<DD> t, index, far, fx, fy, fz;  // index -1: none yet
    // Under the target's pragma: GCC's implicit constructor would lack NEON's
    // target options and fail to inline the vectors' constructors.
    HWY_INLINE Nearest() {}
};

// The roots of sphere_quadratic.hpp's quadratic in lanes, for any tag D of
// double lanes (a ray per lane against one sphere, or a sphere per lane
// against one ray): d the direction, f the origin's offset from the centre,
// r2 the squared radius (exact), `valid` the lanes to solve.  False when no
// valid lane has a real root; else `real` marks those lanes and near <= far
// are their roots.  Lanes without a real root take disc 0 and never divide
// by zero, so that no lane traps or warns.
template <class D, class V = hn::Vec<D>, class M = hn::Mask<D>>
HWY_INLINE bool sphere_roots(D d, V dx, V dy, V dz, V fx, V fy, V fz, V r2, M valid, M& real, V& near,
                             V& far) {
    // Step: coefficients.
    const V a = sum3(hn::Mul(dx, dx), hn::Mul(dy, dy), hn::Mul(dz, dz));
    const V b_half = hn::Neg(sum3(hn::Mul(fx, dx), hn::Mul(fy, dy), hn::Mul(fz, dz)));
    // Step: discriminant as a*r^2 - |f x d|^2 (Lagrange's identity).
    const V xx = hn::Sub(hn::Mul(fy, dz), hn::Mul(fz, dy));
    const V xy = hn::Sub(hn::Mul(fz, dx), hn::Mul(fx, dz));
    const V xz = hn::Sub(hn::Mul(fx, dy), hn::Mul(fy, dx));
    const V disc = hn::Sub(hn::Mul(a, r2), sum3(hn::Mul(xx, xx), hn::Mul(xy, xy), hn::Mul(xz, xz)));
    real = hn::And(valid, hn::Ge(disc, hn::Zero(d)));  // not negative, not NaN
    if (hn::AllFalse(d, real)) {
        return false;
    }
    const V c = hn::Sub(sum3(hn::Mul(fx, fx), hn::Mul(fy, fy), hn::Mul(fz, fz)), r2);
    // Step: the stable root pair; q_root has the sign of b, so it never cancels.
    const V root = hn::Sqrt(hn::IfThenElseZero(real, disc));
    const V q_root = hn::Add(b_half, hn::CopySign(root, b_half));
    const V t1 = hn::Div(q_root, a);
    const M zero_q = hn::Eq(q_root, hn::Zero(d));
    const V t2 = hn::IfThenElse(zero_q, t1, hn::Div(c, hn::IfThenElse(zero_q, hn::Set(d, 1.0), q_root)));
    const M ordered = hn::Lt(t1, t2);
    near = hn::IfThenElse(ordered, t1, t2);
    far = hn::IfThenElse(ordered, t2, t1);
    return true;
}

// One vector of rays (lanes `first` onwards of the block) against the
// sphere of index j: where its root is above t_min and nearer than the
// nearest so far, or as near with a lower index (spheres met out of order,
// as a tree meets them), it becomes the nearest.
HWY_INLINE void nearer_root(VD ox, VD oy, VD oz, VD dx, VD dy, VD dz, MD valid, VD t_min,
                            const Sphere& sphere, std::size_t j, Nearest& nearest) {
    const DD dd;
    const VD r2 = hn::Set(dd, double{sphere.radius} * sphere.radius);  // exact
    // Step: offset of the origin from the centre.
    const VD fx = hn::Sub(ox, hn::Set(dd, double{sphere.center.x}));
    const VD fy = hn::Sub(oy, hn::Set(dd, double{sphere.center.y}));
    const VD fz = hn::Sub(oz, hn::Set(dd, double{sphere.center.z}));
    MD real;
    VD near, far;
    if (!sphere_roots(dd, dx, dy, dz, fx, fy, fz, r2, valid, real, near, far)) {
        return;
    }
    // Step: the first root inside the open interval, which closes behind
    // each sphere found; a root at the nearest so far is nearer when its
    // index is lower (never while none is found: index -1).
    const VD lower = t_min;
    const VD upper = nearest.t;
    const VD index = hn::Set(dd, static_cast<double>(j));
    const MD lower_index = hn::Lt(index, VD(nearest.index));
    const auto before = [&](VD t) {
        return hn::Or(hn::Lt(t, upper), hn::And(hn::Eq(t, upper), lower_index));
    };
    const MD near_in = hn::And(real, hn::And(hn::Lt(lower, near), before(near)));
    const MD far_in = hn::AndNot(near_in, hn::And(real, hn::And(hn::Lt(lower, far), before(far))));
    const MD found = hn::Or(near_in, far_in);
    nearest.t = hn::IfThenElse(near_in, near, hn::IfThenElse(far_in, far, upper));
    nearest.index = hn::IfThenElse(found, index, VD(nearest.index));
    nearest.far = hn::IfThenElse(found, hn::IfThenElseZero(far_in, hn::Set(dd, 1.0)), VD(nearest.far));
    nearest.fx = hn::IfThenElse(found, fx, VD(nearest.fx));
    nearest.fy = hn::IfThenElse(found, fy, VD(nearest.fy));
    nearest.fz = hn::IfThenElse(found, fz, VD(nearest.fz));
}

// The hit on the nearest sphere for one vector of rays, each value in double
// (rounded to float when written): rows 0 index, 1 t, 2-4 point, 5-7 normal.
HWY_INLINE void nearest_hit(const BlockRays& b, std::size_t first, const Nearest& nearest,
                            double (&out)[8][block_lanes]) {
    const DD dd;
    const VD index = nearest.index;
    hn::Store(index, dd, out[0] + first);
    if (hn::AllFalse(dd, hn::Ge(index, hn::Zero(dd)))) {
        return;
    }
    const VD ox = hn::Load(dd, b.wide[0] + first), oy = hn::Load(dd, b.wide[1] + first);
    const VD oz = hn::Load(dd, b.wide[2] + first), dx = hn::Load(dd, b.wide[3] + first);
    const VD dy = hn::Load(dd, b.wide[4] + first), dz = hn::Load(dd, b.wide[5] + first);
    const VD t = nearest.t;
    hn::Store(t, dd, out[1] + first);
    // Step: point, o + t*d, rounded once per component (when written).
    hn::Store(hn::Add(ox, hn::Mul(t, dx)), dd, out[2] + first);
    hn::Store(hn::Add(oy, hn::Mul(t, dy)), dd, out[3] + first);
    hn::Store(hn::Add(oz, hn::Mul(t, dz)), dd, out[4] + first);
    // Step: normal, the point's offset from the centre made unit.
    const VD nx = hn::Add(VD(nearest.fx), hn::Mul(t, dx));
    const VD ny = hn::Add(VD(nearest.fy), hn::Mul(t, dy));
    const VD nz = hn::Add(VD(nearest.fz), hn::Mul(t, dz));
    const VD length = hn::Sqrt(sum3(hn::Mul(nx, nx), hn::Mul(ny, ny), hn::Mul(nz, nz)));
    // A sphere below the resolution of its offset in double: the limit normal.
    const MD on_centre = hn::Not(hn::Gt(length, hn::Zero(dd)));
    const VD a = sum3(hn::Mul(dx, dx), hn::Mul(dy, dy), hn::Mul(dz, dz));
    const VD root_a = hn::Sqrt(a);
    const VD limit = hn::IfThenElse(hn::Gt(VD(nearest.far), hn::Zero(dd)), root_a, hn::Neg(root_a));
    const VD scale = hn::IfThenElse(on_centre, limit, length);
    hn::Store(hn::Div(hn::IfThenElse(on_centre, dx, nx), scale), dd, out[5] + first);
    hn::Store(hn::Div(hn::IfThenElse(on_centre, dy, ny), scale), dd, out[6] + first);
    hn::Store(hn::Div(hn::IfThenElse(on_centre, dz, nz), scale), dd, out[7] + first);
}

}  // namespace geometry::sphere_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_SPHERE_QUADRATIC_INL_H_
