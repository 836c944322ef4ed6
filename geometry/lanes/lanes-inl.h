// The lanes of every batch kernel, per Highway target: the tags, the records
// of vectors, the widening and the rounding of floats (numeric/rounding.hpp in
// lanes).  Included once per target (Highway's -inl.h style).

#if defined(GEOMETRY_LANES_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_LANES_INL_H_
#undef GEOMETRY_LANES_LANES_INL_H_
#else
#define GEOMETRY_LANES_LANES_INL_H_
#endif

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Lanes of double for the expressions, and tags with as many lanes of the
// other types: the floats each expression rounds to, the ints written out.
using DD = hn::ScalableTag<double>;
using DF = hn::Rebind<float, DD>;
using DI = hn::Rebind<std::int32_t, DD>;
using VD = hn::Vec<DD>;
using VF = hn::Vec<DF>;
using MF = hn::Mask<DF>;

// Room for one vector of rays on any target (SVE's lanes are known at run time).
constexpr std::size_t max_lanes = HWY_MAX_BYTES / sizeof(double);

// A float widened to double, exactly: double{x} in the one-ray code.
HWY_INLINE VD wide(VF x) { return hn::PromoteTo(DD(), x); }

// The one rounding point of the numeric rules: each lane's double rounded to
// the nearest float (ties to even), to_single in the one-ray code.
HWY_INLINE VF to_single(VD value) {
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    // These targets' DemoteTo saturates infinities and overflow to +-FLT_MAX.
    HWY_ALIGN double wide_lanes[max_lanes];
    HWY_ALIGN float lanes[max_lanes];
    hn::Store(value, DD(), wide_lanes);
    for (std::size_t i = 0; i < hn::Lanes(DD()); ++i) {
        lanes[i] = static_cast<float>(wide_lanes[i]);
    }
    return hn::Load(DF(), lanes);
#else
    return hn::DemoteTo(DF(), value);
#endif
}

// Every NaN the batch writes is the quiet NaN 0x7FC00000, whatever the
// hardware produced.
template <class V>
HWY_INLINE V quiet_nan_for_nan(V x) {
    const hn::DFromV<V> d;
    const V quiet_nan = hn::BitCast(d, hn::Set(hn::RebindToUnsigned<decltype(d)>(), 0x7FC00000U));
    return hn::IfThenElse(hn::IsNaN(x), quiet_nan, x);
}

// (x + y) + z: sums run left to right, in lanes of any width.
template <class V>
HWY_INLINE V sum3(V x, V y, V z) {
    return hn::Add(hn::Add(x, y), z);
}

// The product of two floats widened to double is exact (48 bits), so fusing
// it with the addition that follows rounds once, as the unfused pair does:
// the same bits with one instruction where the target has FMA.
// (a.x*b.x + a.y*b.y) + a.z*b.z of float components.
HWY_INLINE VD exact_dot(VD ax, VD ay, VD az, VD bx, VD by, VD bz) {
    return hn::MulAdd(az, bz, hn::MulAdd(ay, by, hn::Mul(ax, bx)));
}

// The certain-miss filter's lanes: floats, twice as many as DD's, so that
// one float vector covers two vectors of rays (SCALAR has one lane only).
#if HWY_TARGET == HWY_SCALAR
using DW = DF;
#else
using DW = hn::Twice<DF>;
#endif
using VW = hn::Vec<DW>;
using MW = hn::Mask<DW>;

// How many vectors of rays one filter vector covers.
HWY_INLINE std::size_t parts() { return hn::Lanes(DW()) / hn::Lanes(DF()); }

// Part k of a filter vector: its lanes k * Lanes(DF) onwards, as a VF.
HWY_INLINE VF part(VW v, std::size_t k) {
#if HWY_TARGET == HWY_SCALAR
    (void)k;
    return v;
#else
    return k == 0 ? hn::LowerHalf(DF(), v) : hn::UpperHalf(DF(), v);
#endif
}

#if HWY_HAVE_SCALABLE
// SVE's vectors have no size and cannot be members of the records below:
// there a member keeps its lanes in memory and converts to and from a vector.
template <class D>
struct Stored {
    HWY_ALIGN hn::TFromD<D> lanes[HWY_MAX_BYTES / sizeof(hn::TFromD<D>)];
    Stored() = default;
    Stored(hn::Vec<D> v) { hn::Store(v, D(), lanes); }  // implicit, as a vector member converts
    operator hn::Vec<D>() const { return hn::Load(D(), lanes); }
};
#else
template <class D>
using Stored = hn::Vec<D>;
#endif
using FloatLanes = Stored<DF>;

// A vector of rays, one per lane, by component.
struct Rays {
    FloatLanes ox, oy, oz, dx, dy, dz;
};

// Lanes(DW) rays, one per lane of the filter's vectors, by component.
struct Block {
    Stored<DW> ox, oy, oz, dx, dy, dz;
};

// Part k of a block: the k-th vector of rays.
HWY_INLINE Rays part(const Block& b, std::size_t k) {
    return Rays{part(b.ox, k), part(b.oy, k), part(b.oz, k), part(b.dx, k), part(b.dy, k), part(b.dz, k)};
}

// The rays of one block, by component: doubles for the exact steps and the
// same floats for the filter; each ray's interval, widened.
constexpr std::size_t block_lanes = 2 * max_lanes;
struct BlockRays {
    HWY_ALIGN double wide[6][block_lanes];
    HWY_ALIGN double valid[block_lanes];  // 1 for a ray with a line and t_min < t_max, else 0
    HWY_ALIGN double lower[block_lanes];  // t_min
    HWY_ALIGN double upper[block_lanes];  // t_max
    HWY_ALIGN float valid_narrow[block_lanes];
    HWY_ALIGN float narrow[6][block_lanes];
};

// A vector of points, one per lane.
struct Points {
    FloatLanes x, y, z;
};

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_LANES_INL_H_
