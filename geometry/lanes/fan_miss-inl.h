// A filter in float lanes, one sphere per lane, for the spheres that every
// ray of a fan misses for certain: a fan is rays from one origin whose
// directions lie within a small angle of one plane through it, such as a row
// of a camera's pixels.  A sphere it picks gives a negative discriminant on
// the exact path of spheres/sphere_quadratic.hpp for each of those rays (docs/miss-filter.md);
// spheres it does not pick prove nothing.  One test covers a vector of
// spheres, so a block of rays passes over most spheres of a scene at a few
// operations each.  Included once per target (Highway's -inl.h style).

#if defined(GEOMETRY_LANES_FAN_MISS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_FAN_MISS_INL_H_
#undef GEOMETRY_LANES_FAN_MISS_INL_H_
#else
#define GEOMETRY_LANES_FAN_MISS_INL_H_
#endif

#include <cstddef>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The rays' common origin, the plane's normal n with |n|^2 <= fan_greatest_length2,
// and spread >= sin(angle between a ray and the plane) + 2^-21 for every ray.
struct Fan {
    float ox, oy, oz;
    float nx, ny, nz;
    float spread;
};

// The spreads a fan may take, from rows of a camera's pixels (a plane within
// roundings) to fans a quarter radian wide.
constexpr float fan_ladder[] = {0x1p-19F, 0x1p-14F, 0x1p-10F, 0x1p-7F, 0x1p-5F, 0x1p-4F, 0x1p-3F, 0x1p-2F};
constexpr std::size_t fan_rungs = sizeof(fan_ladder) / sizeof(fan_ladder[0]);
// A fan may take `spread` when every ray's (n.d)^2 / (|n|^2 |d|^2), as
// compared in double, is at most this: (spread - 2^-20)^2, below the
// bound's (spread - 2^-21)^2 by far more than the comparison's roundings.
constexpr double fan_sine2(float spread) { return (spread - 0x1p-20) * (spread - 0x1p-20); }
// |n|^2 at most 1 + 2^-6, so |n| <= 1 + 2^-7.
constexpr double fan_greatest_length2 = 1.0 + 0x1p-6;
// Covers |n| and the roundings of the test below (proof: docs/miss-filter.md).
constexpr float fan_slack = 1.0F + 0x1p-6F;
// Covers products that underflow.
constexpr float fan_least_reach = 0x1p-120F;

// The lanes whose sphere (centre c, radius r) every ray of the fan misses for
// certain: the centre lies farther from the plane than r + spread * (|c - o| + r),
// with |c - o| bounded by its 1-norm.  A NaN or an infinity fails the test.
template <class D, class V = hn::Vec<D>>
HWY_INLINE hn::Mask<D> fan_miss(D d, const Fan& fan, V cx, V cy, V cz, V r) {
    // Step: offset of the centre from the origin, and its distance from the plane.
    const V fx = hn::Sub(cx, hn::Set(d, fan.ox));
    const V fy = hn::Sub(cy, hn::Set(d, fan.oy));
    const V fz = hn::Sub(cz, hn::Set(d, fan.oz));
    const V height = hn::Abs(hn::MulAdd(fz, hn::Set(d, fan.nz),
                                        hn::MulAdd(fy, hn::Set(d, fan.ny), hn::Mul(fx, hn::Set(d, fan.nx)))));
    // Step: how far from the plane a ray can come within r of the centre.
    const V length = hn::Add(hn::Add(hn::Abs(fx), hn::Abs(fy)), hn::Abs(fz));
    const V reach = hn::MulAdd(hn::Set(d, fan.spread), hn::Add(length, r), r);
    const V bound = hn::MulAdd(reach, hn::Set(d, fan_slack), hn::Set(d, fan_least_reach));
    return hn::Gt(height, bound);
}

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_FAN_MISS_INL_H_
