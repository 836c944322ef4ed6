// reflect_on_sphere's reflection in lanes, one ray per lane:
// unit_sphere/reflect.cpp step for step.  Included once per target (Highway's
// -inl.h style).

#if defined(GEOMETRY_LANES_REFLECT_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_REFLECT_INL_H_
#undef GEOMETRY_LANES_REFLECT_INL_H_
#else
#define GEOMETRY_LANES_REFLECT_INL_H_
#endif

#include <hwy/highway.h>

#include "geometry/lanes/intersect-inl.h"
#include "geometry/lanes/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The reflected rays at parameter t.
HWY_INLINE Rays reflect_at(const Rays& ray, VF t) {
    // Step: hit point P, which is also the outward normal of the unit sphere.
    const Points p = point_at(ray, t);
    // Step: V, the incoming direction reversed, and k = N.V.
    const VD px = wide(p.x), py = wide(p.y), pz = wide(p.z);
    const VD vx = hn::Neg(wide(ray.dx)), vy = hn::Neg(wide(ray.dy)), vz = hn::Neg(wide(ray.dz));
    const VF k = to_single(exact_dot(px, py, pz, vx, vy, vz));
    // Step: mirror, R = 2(N.V)N - V; 2P*k and P*2k are the same exact product.
    const VD k2 = hn::Mul(hn::Set(DD(), 2.0), wide(k));
    return Rays{p.x,
                p.y,
                p.z,
                to_single(hn::MulSub(px, k2, vx)),
                to_single(hn::MulSub(py, k2, vy)),
                to_single(hn::MulSub(pz, k2, vz))};
}

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_REFLECT_INL_H_
