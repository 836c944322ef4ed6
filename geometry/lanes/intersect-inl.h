// count_intersections and intersect_sphere's point in lanes, one ray per
// lane: unit_sphere/intersect.cpp and numeric/vec3.hpp's point_at step for
// step.  Included once per target (Highway's -inl.h style).

#if defined(GEOMETRY_LANES_INTERSECT_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_INTERSECT_INL_H_
#undef GEOMETRY_LANES_INTERSECT_INL_H_
#else
#define GEOMETRY_LANES_INTERSECT_INL_H_
#endif

#include <cstdint>

#include <hwy/highway.h>

#include "geometry/lanes/lanes-inl.h"
#include "geometry/lanes/quadratic-inl.h"

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// origin + t*direction, component by component.
HWY_INLINE Points point_at(const Rays& ray, VF t) {
    const VD wt = wide(t);
    return Points{to_single(hn::MulAdd(wide(ray.dx), wt, wide(ray.ox))),
                  to_single(hn::MulAdd(wide(ray.dy), wt, wide(ray.oy))),
                  to_single(hn::MulAdd(wide(ray.dz), wt, wide(ray.oz)))};
}

// One vector of rays through count_intersections.
HWY_INLINE void count_vector(const Rays& ray, int* counts) {
    const Quadratic q = quadratic_of(ray);
    const DI di;
    const VF zero = hn::Zero(DF());
    // 2 where disc > 0, 1 where disc = 0, else (negative, NaN) 0; 0 for a
    // direction of zero length, which defines no line.
    const auto two = hn::IfThenElseZero(hn::RebindMask(di, hn::Gt(VF(q.disc), zero)), hn::Set(di, 2));
    const auto count = hn::IfThenElse(hn::RebindMask(di, hn::Eq(q.disc, zero)), hn::Set(di, 1), two);
    hn::StoreU(hn::IfThenZeroElse(hn::RebindMask(di, hn::Eq(q.a, zero)), count), di,
               reinterpret_cast<std::int32_t*>(counts));
}

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_INTERSECT_INL_H_
