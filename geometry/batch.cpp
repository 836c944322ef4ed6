// The batch routines in SIMD lanes, one ray per lane, compiled once for each
// Highway target and chosen at run time for the processor.  Each lane follows
// the one-ray routines step for step (quadratic.hpp, numeric.hpp,
// reflect.cpp): every operation of the numeric rules is exact IEEE arithmetic
// in a lane too, so each lane gives the one-ray result's bits.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "geometry/batch_targets.hpp"
#include "geometry/geometry.hpp"
#include "geometry/numeric.hpp"
#include "geometry/surface.hpp"

// Re-includes this file once per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "geometry/batch.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Lanes of double for the expressions, and tags with as many lanes of the
// other types: the floats each expression rounds to, the 64-bit units the
// records are loaded and stored in, the ints written out.
using DD = hn::ScalableTag<double>;
using DF = hn::Rebind<float, DD>;
using DU = hn::Rebind<std::uint64_t, DD>;
using DU32 = hn::Rebind<std::uint32_t, DD>;
using DI = hn::Rebind<std::int32_t, DD>;
using VD = hn::Vec<DD>;
using VF = hn::Vec<DF>;
using VU = hn::Vec<DU>;
using MF = hn::Mask<DF>;

// Room for one vector of rays on any target (SVE's lanes are known at run time).
constexpr std::size_t max_lanes = HWY_MAX_BYTES / sizeof(double);

// The records are read and written as 64-bit units holding two floats each,
// the first float in the low half.
static_assert(sizeof(Ray) == 3 * sizeof(std::uint64_t) && sizeof(Vec3) == 3 * sizeof(float),
              "Ray must be six packed floats, Vec3 three");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the batch kernel reads the first float of a 64-bit unit as its low half"
#endif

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

// The float in the low and the high half of each 64-bit unit.
HWY_INLINE VF low_float(VU units) { return hn::BitCast(DF(), hn::TruncateTo(DU32(), units)); }
HWY_INLINE VF high_float(VU units) { return low_float(hn::ShiftRight<32>(units)); }

// Two floats as the 64-bit unit that holds `first` then `second`.
HWY_INLINE VU unit_of(VF first, VF second) {
    const VU low = hn::PromoteTo(DU(), hn::BitCast(DU32(), first));
    const VU high = hn::PromoteTo(DU(), hn::BitCast(DU32(), second));
    return hn::Or(low, hn::ShiftLeft<32>(high));
}

// On AVX-512, two-source permutes of whole records (below) take fewer steps
// than LoadInterleaved3 and StoreInterleaved3 on 64-bit units; every other
// target uses those.
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
// Eight rays as three vectors of sixteen floats; component c of ray i is
// float 6i + c.  Two two-source permutes gather two components, the first
// in the low eight lanes, the second in the high eight.
struct PairIndices {
    std::int32_t from_first_two[16];  // floats 0-31 of the first two vectors
    std::int32_t from_third[16];      // lanes kept, or floats 32-47 from the third
    constexpr PairIndices(int first, int second) : from_first_two(), from_third() {
        for (int lane = 0; lane < 16; ++lane) {
            const int f = 6 * (lane % 8) + (lane < 8 ? first : second);
            from_first_two[lane] = f < 32 ? f : 0;
            from_third[lane] = f < 32 ? lane : 16 + (f - 32);
        }
    }
};

HWY_INLINE void load_pair(const __m512 (&records)[3], const PairIndices& index, VF& first, VF& second) {
    const __m512 low =
        _mm512_permutex2var_ps(records[0], _mm512_loadu_si512(index.from_first_two), records[1]);
    const hn::Vec512<float> both{
        _mm512_permutex2var_ps(low, _mm512_loadu_si512(index.from_third), records[2])};
    first = hn::LowerHalf(DF(), both);
    second = hn::UpperHalf(DF(), both);
}

HWY_INLINE Rays load_rays(const Ray* rays) {
    static constexpr PairIndices ox_oz{0, 2}, oy_dx{1, 3}, dy_dz{4, 5};
    const auto* floats = reinterpret_cast<const float*>(rays);
    const __m512 records[3] = {_mm512_loadu_ps(floats), _mm512_loadu_ps(floats + 16),
                               _mm512_loadu_ps(floats + 32)};
    Rays r;
    load_pair(records, ox_oz, r.ox, r.oz);
    load_pair(records, oy_dx, r.oy, r.dx);
    load_pair(records, dy_dz, r.dy, r.dz);
    return r;
}
#elif HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
// These targets would read the 64-bit units through a uint64_t pointer, which
// a Ray (aligned as a float) does not allow: lane by lane instead.
HWY_INLINE Rays load_rays(const Ray* rays) {
    HWY_ALIGN float lanes[6][max_lanes];
    for (std::size_t i = 0; i < hn::Lanes(DD()); ++i) {
        const Ray& ray = rays[i];
        const float components[6] = {ray.origin.x,    ray.origin.y,    ray.origin.z,
                                     ray.direction.x, ray.direction.y, ray.direction.z};
        for (std::size_t c = 0; c < 6; ++c) {
            lanes[c][i] = components[c];
        }
    }
    const DF df;
    return Rays{hn::Load(df, lanes[0]), hn::Load(df, lanes[1]), hn::Load(df, lanes[2]),
                hn::Load(df, lanes[3]), hn::Load(df, lanes[4]), hn::Load(df, lanes[5])};
}
#else
// Lanes(DD()) rays from `rays`: three 64-bit units each, (ox, oy) (oz, dx) (dy, dz).
HWY_INLINE Rays load_rays(const Ray* rays) {
    VU oxy, ozdx, dydz;
    hn::LoadInterleaved3(DU(), reinterpret_cast<const std::uint64_t*>(rays), oxy, ozdx, dydz);
    return Rays{low_float(oxy),   high_float(oxy), low_float(ozdx),
                high_float(ozdx), low_float(dydz), high_float(dydz)};
}
#endif

// |origin + t*direction|^2 = 1 as a*t^2 + b*t + c = 0, lane by lane.
struct Quadratic {
    FloatLanes a, b, c, disc;
    // Under the target's pragma: GCC's implicit constructor would lack NEON's
    // target options and fail to inline the vectors' constructors.
    HWY_INLINE Quadratic() {}
};

// (x + y) + z: sums run left to right.
HWY_INLINE VD sum3(VD x, VD y, VD z) { return hn::Add(hn::Add(x, y), z); }

// The product of two floats widened to double is exact (48 bits), so fusing
// it with the addition that follows rounds once, as the unfused pair does:
// the same bits with one instruction where the target has FMA.
// (a.x*b.x + a.y*b.y) + a.z*b.z of float components.
HWY_INLINE VD exact_dot(VD ax, VD ay, VD az, VD bx, VD by, VD bz) {
    return hn::MulAdd(az, bz, hn::MulAdd(ay, by, hn::Mul(ax, bx)));
}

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

// A vector of points, one per lane.
struct Points {
    FloatLanes x, y, z;
};

// origin + t*direction, component by component.
HWY_INLINE Points point_at(const Rays& ray, VF t) {
    const VD wt = wide(t);
    return Points{to_single(hn::MulAdd(wide(ray.dx), wt, wide(ray.ox))),
                  to_single(hn::MulAdd(wide(ray.dy), wt, wide(ray.oy))),
                  to_single(hn::MulAdd(wide(ray.dz), wt, wide(ray.oz)))};
}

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
    return Rays{p.x, p.y, p.z, to_single(hn::MulSub(px, k2, vx)), to_single(hn::MulSub(py, k2, vy)),
                to_single(hn::MulSub(pz, k2, vz))};
}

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

// The records are written as the routines formed them: a hit of the first
// root comes from a finite ray at a finite t, so every component is finite,
// and the routines from the surface make their NaNs canonical themselves.

// hits[i] = 1 where the lane hit, else 0.
HWY_INLINE void store_hits(MF hit, int* hits) {
    static_assert(sizeof(int) == sizeof(std::int32_t), "hits are written as 32-bit lanes");
    const DI di;
    hn::StoreU(hn::IfThenElseZero(hn::RebindMask(di, hit), hn::Set(di, 1)), di,
               reinterpret_cast<std::int32_t*>(hits));
}

// Copies lane i's record from `lanes` (records packed one after another) to
// out[i] where the lane hit, leaving the other records untouched.
template <typename Record, typename Unit>
HWY_INLINE void copy_hits(MF hit, const Unit* lanes, Record* out) {
    std::uint8_t bits[(max_lanes + 7) / 8] = {};
    hn::StoreMaskBits(DF(), hit, bits);
    for (std::size_t i = 0; i < hn::Lanes(DD()); ++i) {
        if ((bits[i / 8] >> (i % 8)) & 1U) {
            std::memcpy(&out[i], lanes + i * (sizeof(Record) / sizeof(Unit)), sizeof(Record));
        }
    }
}

#if HWY_TARGET == HWY_AVX2
// i / 3 for every lane i of three vectors: an interleaved store of three
// vectors writes three lanes per record, and lane i belongs to record i / 3.
template <typename T>
struct Thirds {
    T index[3 * max_lanes];
    constexpr Thirds() : index() {
        for (std::size_t i = 0; i < 3 * max_lanes; ++i) {
            index[i] = static_cast<T>(i / 3);
        }
    }
};

// AVX2 has masked stores of 32- and 64-bit lanes: stores the k-th of three
// interleaved vectors only in the lanes of records that hit (hit_lanes: all
// ones where the record's lane hit).
template <class D>
HWY_INLINE void store_third(D d, hn::Vec<D> v, hn::Vec<D> hit_lanes, std::size_t k, hn::TFromD<D>* out) {
    static constexpr Thirds<hwy::MakeSigned<hn::TFromD<D>>> thirds{};
    const std::size_t n = hn::Lanes(d);
    const auto record_hit = hn::TableLookupLanes(hit_lanes, hn::SetTableIndices(d, thirds.index + k * n));
    hn::BlendedStore(v, hn::MaskFromVec(record_hit), d, out + k * n);
}
#endif

#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
// Eight points as 24 floats: float j of output vector k is component
// (16k + j) % 3 of point (16k + j) / 3, permuted from (x|y) and (z|z).
struct PointIndices {
    std::int32_t from_pairs[2][16];
    std::uint16_t lanes_of[256][2];  // the output lanes of the points a hit mask selects
    constexpr PointIndices() : from_pairs(), lanes_of() {
        for (int k = 0; k < 2; ++k) {
            for (int lane = 0; lane < 16 && 16 * k + lane < 24; ++lane) {
                const int point = (16 * k + lane) / 3;
                from_pairs[k][lane] = 8 * ((16 * k + lane) % 3) + point;
                for (int bits = 0; bits < 256; ++bits) {
                    if ((bits >> point) & 1) {
                        lanes_of[bits][k] = static_cast<std::uint16_t>(lanes_of[bits][k] | (1U << lane));
                    }
                }
            }
        }
    }
};

HWY_INLINE void store_results(MF hit, const Points& p, Vec3* points) {
    static constexpr PointIndices index{};
    const hn::Full512<float> d16;
    const __m512 xy = hn::Combine(d16, p.y, p.x).raw;
    const __m512 zz = hn::Combine(d16, p.z, p.z).raw;
    auto* to = reinterpret_cast<float*>(points);
    const unsigned bits = static_cast<unsigned>(hit.raw);
    const __m512 first = _mm512_permutex2var_ps(xy, _mm512_loadu_si512(index.from_pairs[0]), zz);
    const __m512 second = _mm512_permutex2var_ps(xy, _mm512_loadu_si512(index.from_pairs[1]), zz);
    if (bits == 0xFF) {
        _mm512_storeu_ps(to, first);
        _mm256_storeu_ps(to + 16, _mm512_castps512_ps256(second));
    } else {
        _mm512_mask_storeu_ps(to, index.lanes_of[bits][0], first);
        _mm512_mask_storeu_ps(to + 16, index.lanes_of[bits][1], second);
    }
}
#else
HWY_INLINE void store_results(MF hit, const Points& p, Vec3* points) {
    const DF df;
    const std::size_t n = hn::Lanes(df);
    auto* to = reinterpret_cast<float*>(points);
    if (hn::CountTrue(df, hit) == n) {
        hn::StoreInterleaved3(p.x, p.y, p.z, df, to);
        return;
    }
    HWY_ALIGN float lanes[3 * max_lanes];
    hn::StoreInterleaved3(p.x, p.y, p.z, df, lanes);
#if HWY_TARGET == HWY_AVX2
    const VF hit_lanes = hn::VecFromMask(df, hit);
    for (std::size_t k = 0; k < 3; ++k) {
        store_third(df, hn::Load(df, lanes + k * n), hit_lanes, k, to);
    }
#else
    copy_hits(hit, lanes, points);
#endif
}
#endif

#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
// The inverse of load_rays: the components in pairs (ox|oz) (oy|dx) (dy|dz),
// and float j of output vector k is component (16k + j) % 6 of ray
// (16k + j) / 6; two two-source permutes form each output vector.
struct RecordIndices {
    std::int32_t from_first_two[3][16];  // lanes of (ox|oz) (oy|dx)
    std::int32_t from_third[3][16];      // lanes kept, or lanes of (dy|dz)
    std::uint16_t lanes_of[256][3];      // the output lanes of the rays a hit mask selects
    constexpr RecordIndices() : from_first_two(), from_third(), lanes_of() {
        constexpr int pair_of[6] = {0, 1, 0, 1, 2, 2};
        constexpr int half_of[6] = {0, 0, 1, 1, 0, 1};
        for (int k = 0; k < 3; ++k) {
            for (int lane = 0; lane < 16; ++lane) {
                const int f = 16 * k + lane;
                const int ray = f / 6;
                const int pair = pair_of[f % 6];
                const int source = 8 * half_of[f % 6] + ray;
                from_first_two[k][lane] = pair == 2 ? 0 : 16 * pair + source;
                from_third[k][lane] = pair == 2 ? 16 + source : lane;
                for (int bits = 0; bits < 256; ++bits) {
                    if ((bits >> ray) & 1) {
                        lanes_of[bits][k] = static_cast<std::uint16_t>(lanes_of[bits][k] | (1U << lane));
                    }
                }
            }
        }
    }
};

HWY_INLINE void store_results(MF hit, const Rays& r, Ray* out) {
    static constexpr RecordIndices index{};
    const hn::Full512<float> d16;
    const hn::Vec512<float> pairs[3] = {hn::Combine(d16, r.oz, r.ox), hn::Combine(d16, r.dx, r.oy),
                                        hn::Combine(d16, r.dz, r.dy)};
    auto* to = reinterpret_cast<float*>(out);
    const unsigned bits = static_cast<unsigned>(hit.raw);
    for (int k = 0; k < 3; ++k) {
        const __m512 low =
            _mm512_permutex2var_ps(pairs[0].raw, _mm512_loadu_si512(index.from_first_two[k]), pairs[1].raw);
        const __m512 record =
            _mm512_permutex2var_ps(low, _mm512_loadu_si512(index.from_third[k]), pairs[2].raw);
        if (bits == 0xFF) {
            _mm512_storeu_ps(to + 16 * k, record);
        } else {
            _mm512_mask_storeu_ps(to + 16 * k, index.lanes_of[bits][k], record);
        }
    }
}
#else
HWY_INLINE void store_results(MF hit, const Rays& r, Ray* out) {
    const DU du;
    const VU oxy = unit_of(r.ox, r.oy);
    const VU ozdx = unit_of(r.oz, r.dx);
    const VU dydz = unit_of(r.dy, r.dz);
    HWY_ALIGN std::uint64_t lanes[3 * max_lanes];
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128  // see load_rays
    if (hn::CountTrue(DF(), hit) == hn::Lanes(du)) {
        hn::StoreInterleaved3(oxy, ozdx, dydz, du, reinterpret_cast<std::uint64_t*>(out));
        return;
    }
#endif
    hn::StoreInterleaved3(oxy, ozdx, dydz, du, lanes);
#if HWY_TARGET == HWY_AVX2
    const hn::Rebind<std::int64_t, DD> di64;
    const VU hit_lanes = hn::BitCast(du, hn::PromoteTo(di64, hn::BitCast(DI(), hn::VecFromMask(DF(), hit))));
    for (std::size_t k = 0; k < 3; ++k) {
        store_third(du, hn::Load(du, lanes + k * hn::Lanes(du)), hit_lanes, k,
                    reinterpret_cast<std::uint64_t*>(out));
    }
#else
    copy_hits(hit, lanes, out);
#endif
}
#endif

// One vector of rays through each routine.  Each reads all its rays before
// it writes, so `out` may be `rays`.
HWY_INLINE void count_vector(const Ray* rays, int* counts) {
    const Quadratic q = quadratic_of(load_rays(rays));
    const DI di;
    const VF zero = hn::Zero(DF());
    // 2 where disc > 0, 1 where disc = 0, else (negative, NaN) 0; 0 for a
    // direction of zero length, which defines no line.
    const auto two = hn::IfThenElseZero(hn::RebindMask(di, hn::Gt(VF(q.disc), zero)), hn::Set(di, 2));
    const auto count = hn::IfThenElse(hn::RebindMask(di, hn::Eq(q.disc, zero)), hn::Set(di, 1), two);
    hn::StoreU(hn::IfThenZeroElse(hn::RebindMask(di, hn::Eq(q.a, zero)), count), di,
               reinterpret_cast<std::int32_t*>(counts));
}

// One vector of rays through a routine that finds a t: `root` tells which
// lanes hit and their t, `result` forms what those lanes write.  All the rays
// are read before anything is written, so `out` may be `rays`.
template <MF (*root)(const Rays&, VF&), auto result, typename Output>
HWY_INLINE void hit_vector(const Ray* rays, Output* out, int* hits) {
    const Rays ray = load_rays(rays);
    VF t = hn::Zero(DF());
    const MF hit = root(ray, t);
    store_hits(hit, hits);
    if (!hn::AllFalse(DF(), hit)) {
        store_results(hit, result(ray, t), out);
    }
}

// Runs `vector(rays, out, hits)` over whole vectors of rays, then over the
// last few copied into a vector's worth of records (the spare lanes hold zero
// rays, whose results are dropped): the hits are copied back, and each output
// record where its hit is 1.
template <typename Output, typename Vector>
HWY_INLINE void run_vectors(const Ray* rays, std::size_t n, Output* out, int* hits, Vector vector) {
    const std::size_t lanes = hn::Lanes(DD());
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        vector(rays + i, out + i, hits + i);
    }
    if (i == n) {
        return;
    }
    Ray last[max_lanes] = {};
    Output last_out[max_lanes] = {};
    int last_hits[max_lanes] = {};
    for (std::size_t j = i; j < n; ++j) {
        last[j - i] = rays[j];
    }
    vector(last, last_out, last_hits);
    for (std::size_t j = i; j < n; ++j) {
        hits[j] = last_hits[j - i];
        if (last_hits[j - i] == 1) {
            out[j] = last_out[j - i];
        }
    }
}

void count_batch(const Ray* rays, std::size_t n, int* counts) {
    const std::size_t lanes = hn::Lanes(DD());
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        count_vector(rays + i, counts + i);
    }
    if (i < n) {
        Ray last[max_lanes] = {};
        int last_counts[max_lanes] = {};
        for (std::size_t j = i; j < n; ++j) {
            last[j - i] = rays[j];
        }
        count_vector(last, last_counts);
        for (std::size_t j = i; j < n; ++j) {
            counts[j] = last_counts[j - i];
        }
    }
}

void intersect_batch(const Ray* rays, std::size_t n, Vec3* points, int* hits) {
    run_vectors(rays, n, points, hits, hit_vector<first_hit, point_at, Vec3>);
}

void reflect_batch(const Ray* rays, std::size_t n, Ray* out, int* hits) {
    run_vectors(rays, n, out, hits, hit_vector<first_hit, reflect_at, Ray>);
}

void intersect_from_surface_batch(const Ray* rays, std::size_t n, Vec3* points, int* hits) {
    run_vectors(rays, n, points, hits, hit_vector<far_root, surface_point, Vec3>);
}

void reflect_from_surface_batch(const Ray* rays, std::size_t n, Ray* out, int* hits) {
    run_vectors(rays, n, out, hits, hit_vector<far_root, reflect_from_surface_at, Ray>);
}

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace geometry {

HWY_EXPORT(count_batch);
HWY_EXPORT(intersect_batch);
HWY_EXPORT(reflect_batch);
HWY_EXPORT(intersect_from_surface_batch);
HWY_EXPORT(reflect_from_surface_batch);

void count_intersections(const Ray* rays, std::size_t n, int* counts) {
    HWY_DYNAMIC_DISPATCH(count_batch)(rays, n, counts);
}

void intersect_sphere(const Ray* rays, std::size_t n, Vec3* points, int* hits) {
    HWY_DYNAMIC_DISPATCH(intersect_batch)(rays, n, points, hits);
}

void reflect_on_sphere(const Ray* rays, std::size_t n, Ray* out, int* hits) {
    HWY_DYNAMIC_DISPATCH(reflect_batch)(rays, n, out, hits);
}

void intersect_from_surface(const Ray* rays, std::size_t n, Vec3* points, int* hits) {
    HWY_DYNAMIC_DISPATCH(intersect_from_surface_batch)(rays, n, points, hits);
}

void reflect_from_surface(const Ray* rays, std::size_t n, Ray* out, int* hits) {
    HWY_DYNAMIC_DISPATCH(reflect_from_surface_batch)(rays, n, out, hits);
}

std::int64_t detail::batch_targets() { return HWY_TARGETS; }

}  // namespace geometry
#endif  // HWY_ONCE
