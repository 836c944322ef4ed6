// The batch kernel's records in and out of lanes, per Highway target: rays
// loaded into one vector of lanes per component, hit flags, points and rays
// stored back, only in the records of the lanes that hit.  AVX-512 permutes
// whole records, AVX2 stores with masks, SCALAR and EMU128 go lane by lane,
// every other target uses Highway's interleaved loads and stores.  Included
// once per target (Highway's -inl.h style).

#if defined(GEOMETRY_LANES_LAYOUT_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_LAYOUT_INL_H_
#undef GEOMETRY_LANES_LAYOUT_INL_H_
#else
#define GEOMETRY_LANES_LAYOUT_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geometry/lanes/lanes-inl.h"
#include "geometry/records.hpp"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The 64-bit units the records are loaded and stored in, as many as DD's lanes.
using DU = hn::Rebind<std::uint64_t, DD>;
using DU32 = hn::Rebind<std::uint32_t, DD>;
using VU = hn::Vec<DU>;

// The records are read and written as 64-bit units holding two floats each,
// the first float in the low half.
static_assert(sizeof(Ray) == 3 * sizeof(std::uint64_t) && sizeof(Vec3) == 3 * sizeof(float),
              "Ray must be six packed floats, Vec3 three");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the batch kernel reads the first float of a 64-bit unit as its low half"
#endif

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

HWY_INLINE hn::Vec512<float> load_pair(const __m512 (&records)[3], const PairIndices& index) {
    const __m512 low =
        _mm512_permutex2var_ps(records[0], _mm512_loadu_si512(index.from_first_two), records[1]);
    return hn::Vec512<float>{_mm512_permutex2var_ps(low, _mm512_loadu_si512(index.from_third), records[2])};
}

// The eight rays at `rays` as the pairs (ox|oz) (oy|dx) (dy|dz).
struct RecordPairs {
    hn::Vec512<float> ox_oz, oy_dx, dy_dz;
};

HWY_INLINE RecordPairs load_pairs(const Ray* rays) {
    static constexpr PairIndices ox_oz{0, 2}, oy_dx{1, 3}, dy_dz{4, 5};
    const auto* floats = reinterpret_cast<const float*>(rays);
    const __m512 records[3] = {_mm512_loadu_ps(floats), _mm512_loadu_ps(floats + 16),
                               _mm512_loadu_ps(floats + 32)};
    return RecordPairs{load_pair(records, ox_oz), load_pair(records, oy_dx), load_pair(records, dy_dz)};
}

HWY_INLINE Rays load_rays(const Ray* rays) {
    const RecordPairs p = load_pairs(rays);
    const DF df;
    return Rays{hn::LowerHalf(df, p.ox_oz), hn::LowerHalf(df, p.oy_dx), hn::UpperHalf(df, p.ox_oz),
                hn::UpperHalf(df, p.oy_dx), hn::LowerHalf(df, p.dy_dz), hn::UpperHalf(df, p.dy_dz)};
}

// Sixteen rays: the pairs of each eight, then one 128-bit shuffle per
// component joins the halves of the first eight and of the second.
HWY_INLINE Block load_block(const Ray* rays) {
    const RecordPairs first = load_pairs(rays), second = load_pairs(rays + 8);
    const DW dw;
    return Block{hn::ConcatLowerLower(dw, second.ox_oz, first.ox_oz),
                 hn::ConcatLowerLower(dw, second.oy_dx, first.oy_dx),
                 hn::ConcatUpperUpper(dw, second.ox_oz, first.ox_oz),
                 hn::ConcatUpperUpper(dw, second.oy_dx, first.oy_dx),
                 hn::ConcatLowerLower(dw, second.dy_dz, first.dy_dz),
                 hn::ConcatUpperUpper(dw, second.dy_dz, first.dy_dz)};
}
#elif HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
// These targets would read the 64-bit units through a uint64_t pointer, which
// a Ray (aligned as a float) does not allow: lane by lane instead.
template <class D>
HWY_INLINE void load_lanes(D d, const Ray* rays, hn::Vec<D> (&components)[6]) {
    HWY_ALIGN float lanes[6][2 * max_lanes];
    for (std::size_t i = 0; i < hn::Lanes(d); ++i) {
        const Ray& ray = rays[i];
        const float values[6] = {ray.origin.x,    ray.origin.y,    ray.origin.z,
                                 ray.direction.x, ray.direction.y, ray.direction.z};
        for (std::size_t c = 0; c < 6; ++c) {
            lanes[c][i] = values[c];
        }
    }
    for (std::size_t c = 0; c < 6; ++c) {
        components[c] = hn::Load(d, lanes[c]);
    }
}

HWY_INLINE Rays load_rays(const Ray* rays) {
    VF c[6];
    load_lanes(DF(), rays, c);
    return Rays{c[0], c[1], c[2], c[3], c[4], c[5]};
}

HWY_INLINE Block load_block(const Ray* rays) {
    VW c[6];
    load_lanes(DW(), rays, c);
    return Block{c[0], c[1], c[2], c[3], c[4], c[5]};
}
#else
// Lanes(DD()) rays from `rays`: three 64-bit units each, (ox, oy) (oz, dx) (dy, dz).
HWY_INLINE Rays load_rays(const Ray* rays) {
    VU oxy, ozdx, dydz;
    hn::LoadInterleaved3(DU(), reinterpret_cast<const std::uint64_t*>(rays), oxy, ozdx, dydz);
    return Rays{low_float(oxy),   high_float(oxy), low_float(ozdx),
                high_float(ozdx), low_float(dydz), high_float(dydz)};
}

// Two vectors of rays, joined.
HWY_INLINE Block load_block(const Ray* rays) {
    const Rays first = load_rays(rays), second = load_rays(rays + hn::Lanes(DD()));
    const DW dw;
    return Block{hn::Combine(dw, VF(second.ox), VF(first.ox)), hn::Combine(dw, VF(second.oy), VF(first.oy)),
                 hn::Combine(dw, VF(second.oz), VF(first.oz)), hn::Combine(dw, VF(second.dx), VF(first.dx)),
                 hn::Combine(dw, VF(second.dy), VF(first.dy)), hn::Combine(dw, VF(second.dz), VF(first.dz))};
}
#endif

// records[0..count) where count is a whole vector of `lanes`; else a copy in
// `rest` filled up to `lanes` with `pad`, so that a vector load reads no
// further than the records.
template <typename Record>
HWY_INLINE const Record* padded(const Record* records, std::size_t count, std::size_t lanes,
                                const Record& pad, Record* rest) {
    if (count == lanes) {
        return records;
    }
    for (std::size_t i = 0; i < lanes; ++i) {
        rest[i] = i < count ? records[i] : pad;
    }
    return rest;
}

// found[i] = 1 where the lane hit, else 0.
HWY_INLINE void store_found(MF hit, int* found) {
    static_assert(sizeof(int) == sizeof(std::int32_t), "flags are written as 32-bit lanes");
    const DI di;
    hn::StoreU(hn::IfThenElseZero(hn::RebindMask(di, hit), hn::Set(di, 1)), di,
               reinterpret_cast<std::int32_t*>(found));
}

// found[i] = 0 for the Lanes(DW) rays of a block.
HWY_INLINE void store_misses(int* found) {
    const hn::Rebind<std::int32_t, DW> di;
    hn::StoreU(hn::Zero(di), di, reinterpret_cast<std::int32_t*>(found));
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

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_LAYOUT_INL_H_
