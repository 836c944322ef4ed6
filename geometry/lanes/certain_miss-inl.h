// A filter in float lanes for the lines that miss a sphere for certain: a
// lane it picks gives a negative discriminant on the exact path, whatever
// that path rounds (docs/miss-filter.md proves it for the unit sphere's path
// in unit_sphere/quadratic.hpp and for spheres anywhere,
// spheres/sphere_quadratic.hpp).  Lanes it does not pick prove nothing.
// Included once per target (Highway's -inl.h style).

#if defined(GEOMETRY_LANES_CERTAIN_MISS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_CERTAIN_MISS_INL_H_
#undef GEOMETRY_LANES_CERTAIN_MISS_INL_H_
#else
#define GEOMETRY_LANES_CERTAIN_MISS_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// K * 2^-24 with K = 32: a line misses for certain when
// |f x d|^2 > |d|^2 (r2 + K 2^-24 (|f|^2 + r2)), each side in float; the
// proofs need K >= 16 for the unit sphere and K > 21.01 for spheres anywhere.
constexpr float certain_miss_margin = 0x1p-19F;
// The magnitudes the proof covers: |d|^2 in [2^-40, 2^61], |f|^2 <= 2^61 as
// computed in float, where no float product overflows and no underflow
// matters.  A NaN or an infinity anywhere fails them.
constexpr float certain_miss_least_length2 = 0x1p-40F;
constexpr float certain_miss_greatest_length2 = 0x1p61F;
// The squared radii, as floats, that the bound covers for spheres anywhere
// (docs/miss-filter.md, "The range"); other spheres go the exact way only.
constexpr float certain_miss_least_radius2 = 0x1p-60F;

// The lanes whose line (origin - centre f, direction d) misses the sphere of
// squared radius r2 for certain.
template <class D, class V = hn::Vec<D>>
HWY_INLINE hn::Mask<D> certain_miss(D d, V fx, V fy, V fz, V dx, V dy, V dz, V r2) {
    // Step: a = d.d, s = f.f and q = |f x d|^2 in float; by Lagrange's
    // identity (f.d)^2 - a (s - r2) = a r2 - q.
    const V a = hn::MulAdd(dz, dz, hn::MulAdd(dy, dy, hn::Mul(dx, dx)));
    const V s = hn::MulAdd(fz, fz, hn::MulAdd(fy, fy, hn::Mul(fx, fx)));
    const V x = hn::MulSub(fy, dz, hn::Mul(fz, dy));
    const V y = hn::MulSub(fz, dx, hn::Mul(fx, dz));
    const V z = hn::MulSub(fx, dy, hn::Mul(fy, dx));
    const V q = hn::MulAdd(z, z, hn::MulAdd(y, y, hn::Mul(x, x)));
    // Step: the magnitudes the bound holds for.
    const V greatest = hn::Set(d, certain_miss_greatest_length2);
    const auto in_range = hn::And(
        hn::And(hn::Ge(a, hn::Set(d, certain_miss_least_length2)), hn::Le(a, greatest)), hn::Le(s, greatest));
    // Step: q beyond a r2 by the margin.
    const V bound = hn::Mul(a, hn::MulAdd(hn::Set(d, certain_miss_margin), hn::Add(s, r2), r2));
    return hn::And(in_range, hn::Gt(q, bound));
}

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_CERTAIN_MISS_INL_H_
