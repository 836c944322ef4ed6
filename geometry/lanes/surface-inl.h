// The paths from the surface in lanes, one ray per lane:
// unit_sphere/surface.hpp and surface.cpp step for step.  Included once per
// target (Highway's -inl.h style).

#if defined(GEOMETRY_LANES_SURFACE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_SURFACE_INL_H_
#undef GEOMETRY_LANES_SURFACE_INL_H_
#else
#define GEOMETRY_LANES_SURFACE_INL_H_
#endif

#include <limits>

#include <hwy/highway.h>

#include "geometry/lanes/lanes-inl.h"
#include "geometry/lanes/quadratic-inl.h"
#include "geometry/unit_sphere/surface.hpp"

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Which lanes, for origins on the sphere, go in and find the far side at a
// finite t, with `t` written for those lanes.
HWY_INLINE MF far_root(const Rays& ray, VF& t) {
    // Step: coefficients, as for any ray; C is 0 up to rounding: only A and B count.
    const Quadratic q = quadratic_of(ray);
    // Step: leaving or grazing within rounding: no far side (NaN lands here too).
    // The comparison is in double lanes; its mask reaches the float lanes as
    // 1.0 or 0.0 rounded to float.
    const VD wb = wide(q.b);
    const VD steep =
        hn::IfThenElseZero(hn::Gt(hn::Mul(wb, wb), hn::Mul(hn::Set(DD(), detail::tangent_margin), wide(q.a))),
                           hn::Set(DD(), 1.0));
    const MF in = hn::And(hn::Lt(q.b, hn::Zero(DF())), hn::Gt(to_single(steep), hn::Zero(DF())));
    if (hn::AllFalse(DF(), in)) {
        return in;
    }
    // Step: far root; the roots sum to -B/A and the near one is the origin's 0.
    t = to_single(hn::Div(hn::Neg(wb), wide(q.a)));
    return hn::And(in, hn::Lt(t, hn::Set(DF(), std::numeric_limits<float>::infinity())));
}

// origin + t*direction, divided by its length so that the point is on the
// sphere: evaluated in double, each component rounded once.
HWY_INLINE Points surface_point(const Rays& ray, VF t) {
    const VD wt = wide(t);
    // Step: the point on the chord, unrounded.
    const VD qx = hn::MulAdd(wide(ray.dx), wt, wide(ray.ox));
    const VD qy = hn::MulAdd(wide(ray.dy), wt, wide(ray.oy));
    const VD qz = hn::MulAdd(wide(ray.dz), wt, wide(ray.oz));
    // Step: projection onto the sphere.
    const VD length = hn::Sqrt(sum3(hn::Mul(qx, qx), hn::Mul(qy, qy), hn::Mul(qz, qz)));
    return Points{quiet_nan_for_nan(to_single(hn::Div(qx, length))),
                  quiet_nan_for_nan(to_single(hn::Div(qy, length))),
                  quiet_nan_for_nan(to_single(hn::Div(qz, length)))};
}

// The reflected rays at the far side: the direction mirrored about the normal
// at p, R = d - 2(d.p)p/|p|^2, with d.p and |p|^2 unrounded.
HWY_INLINE Rays reflect_from_surface_at(const Rays& ray, VF t) {
    const Points p = surface_point(ray, t);
    const VD px = wide(p.x), py = wide(p.y), pz = wide(p.z);
    const VD dx = wide(ray.dx), dy = wide(ray.dy), dz = wide(ray.dz);
    // Step: w = 2(d.p)/|p|^2.
    const VD dp = exact_dot(dx, dy, dz, px, py, pz);
    const VD pp = exact_dot(px, py, pz, px, py, pz);
    const VD w = hn::Div(hn::Mul(hn::Set(DD(), 2.0), dp), pp);
    // Step: mirror.
    return Rays{p.x,
                p.y,
                p.z,
                quiet_nan_for_nan(to_single(hn::Sub(dx, hn::Mul(w, px)))),
                quiet_nan_for_nan(to_single(hn::Sub(dy, hn::Mul(w, py)))),
                quiet_nan_for_nan(to_single(hn::Sub(dz, hn::Mul(w, pz))))};
}

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_SURFACE_INL_H_
