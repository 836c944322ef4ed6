// The unit sphere's quadratic and the choice of its root in lanes, one ray
// per lane: unit_sphere/quadratic.hpp step for step, each operation one IEEE
// operation in every lane.  Included once per target (Highway's -inl.h style).

#if defined(GEOMETRY_LANES_QUADRATIC_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_QUADRATIC_INL_H_
#undef GEOMETRY_LANES_QUADRATIC_INL_H_
#else
#define GEOMETRY_LANES_QUADRATIC_INL_H_
#endif

#include <limits>

#include <hwy/highway.h>

#include "geometry/lanes/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// |origin + t*direction|^2 = 1 as a*t^2 + b*t + c = 0, lane by lane.
struct Quadratic {
    FloatLanes a, b, c, disc;
    // Under the target's pragma: GCC's implicit constructor would lack NEON's
    // target options and fail to inline the vectors' constructors.
    HWY_INLINE Quadratic() {}
};

HWY_INLINE Quadratic quadratic_of(const Rays& ray) {
    const VD ox = wide(ray.ox), oy = wide(ray.oy), oz = wide(ray.oz);
    const VD dx = wide(ray.dx), dy = wide(ray.dy), dz = wide(ray.dz);
    Quadratic q;
    // Step: coefficients; float products are exact in double, each sum rounds.
    q.a = to_single(exact_dot(dx, dy, dz, dx, dy, dz));
    q.b = to_single(hn::Mul(hn::Set(DD(), 2.0), exact_dot(dx, dy, dz, ox, oy, oz)));
    q.c = to_single(hn::Sub(exact_dot(ox, oy, oz, ox, oy, oz), hn::Set(DD(), 1.0)));
    // Step: discriminant from the rounded coefficients (b*b is exact too).
    const VD a = wide(q.a), b = wide(q.b), c = wide(q.c);
    q.disc = to_single(hn::MulSub(b, b, hn::Mul(c, hn::Mul(hn::Set(DD(), 4.0), a))));
    return q;
}

// A finite t > 0: a direction of zero length gives t = 0/0 or x/0.
HWY_INLINE MF admissible(VF t) {
    return hn::And(hn::Gt(t, hn::Zero(DF())),
                   hn::Lt(t, hn::Set(DF(), std::numeric_limits<float>::infinity())));
}

// Which lanes hit at a finite t > 0, with `t` written for those lanes (it
// means nothing in the others).
HWY_INLINE MF first_hit(const Rays& ray, VF& t) {
    const Quadratic q = quadratic_of(ray);
    const MF real_roots = hn::Ge(VF(q.disc), hn::Zero(DF()));  // not negative, not NaN
    if (hn::AllFalse(DF(), real_roots)) {
        return real_roots;
    }
    // Step: the nearer root (for A > 0), then the farther one, computed only
    // when some lane needs it.
    const VD half = hn::Set(DD(), 0.5);
    const VD s = wide(hn::Sqrt(q.disc));
    t = to_single(hn::Div(hn::Mul(hn::Sub(hn::Neg(wide(q.b)), s), half), wide(q.a)));
    MF hit = hn::And(real_roots, admissible(t));
    const MF farther = hn::AndNot(hit, real_roots);
    if (hn::AllFalse(DF(), farther)) {
        return hit;
    }
    const VF t_far = to_single(hn::Div(hn::Mul(hn::Sub(s, wide(q.b)), half), wide(q.a)));
    const MF far_hit = hn::And(farther, admissible(t_far));
    t = hn::IfThenElse(far_hit, t_far, t);
    return hn::Or(hit, far_hit);
}

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_QUADRATIC_INL_H_
