// The batch kernel's lanes, per Highway target: the tags, the records of
// vectors, the widening and the rounding of floats.  Included once per target
// from batch.cpp (Highway's -inl.h style), under the target's namespace.

#if defined(GEOMETRY_BATCH_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_BATCH_LANES_INL_H_
#undef GEOMETRY_BATCH_LANES_INL_H_
#else
#define GEOMETRY_BATCH_LANES_INL_H_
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

#if HWY_HAVE_SCALABLE
// SVE's vectors have no size and cannot be members of the records below:
// there a member keeps its lanes in memory and converts to and from VF.
struct FloatLanes {
    HWY_ALIGN float lanes[max_lanes];
    FloatLanes() = default;
    FloatLanes(VF v) { hn::Store(v, DF(), lanes); }  // implicit, as a VF member converts
    operator VF() const { return hn::Load(DF(), lanes); }
};
#else
using FloatLanes = VF;
#endif

// A vector of rays, one per lane, by component.
struct Rays {
    FloatLanes ox, oy, oz, dx, dy, dz;
};

// A vector of points, one per lane.
struct Points {
    FloatLanes x, y, z;
};

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_BATCH_LANES_INL_H_
