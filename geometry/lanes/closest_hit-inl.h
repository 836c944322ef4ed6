// closest_hit and occluded for a batch: the rays in blocks of lanes, each ray
// over its own interval (one for every ray is the same loop fed a constant),
// each block against every sphere, nearest first as spheres/closest_hit.cpp
// keeps it.  Two filters in float lanes skip work the exact steps would find
// empty (docs/miss-filter.md).  When the rays of a block leave one origin near
// one plane (a fan, such as a row of a camera's rays), fan_miss-inl.h tests a
// vector of spheres at a time against that plane and the block meets only the
// spheres left, in order of index.  Before the exact steps for a sphere,
// certain_miss-inl.h tests the block's rays against it, twice as many lanes
// as the double lanes: a vector of rays that all miss for certain skips it.
// Included once per target (Highway's -inl.h style).

#if defined(GEOMETRY_LANES_CLOSEST_HIT_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_CLOSEST_HIT_INL_H_
#undef GEOMETRY_LANES_CLOSEST_HIT_INL_H_
#else
#define GEOMETRY_LANES_CLOSEST_HIT_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <hwy/highway.h>

#include "geometry/lanes/certain_miss-inl.h"
#include "geometry/lanes/fan_miss-inl.h"
#include "geometry/lanes/lanes-inl.h"
#include "geometry/lanes/layout-inl.h"
#include "geometry/lanes/sphere_quadratic-inl.h"
#include "geometry/numeric/rounding.hpp"
#include "geometry/records.hpp"
#include "geometry/spheres/interval.hpp"
#include "geometry/spheres/validity.hpp"

HWY_BEFORE_NAMESPACE();
namespace geometry::sphere_lanes::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

namespace lanes = geometry::HWY_NAMESPACE;

using lanes::Fan;
using lanes::fan_greatest_length2;
using lanes::fan_ladder;
using lanes::fan_miss;
using lanes::fan_rungs;
using lanes::padded;

// The fan of a block: its rays that can find a hit (those valid) share one
// origin and their directions lie within the ladder's widest spread of the
// plane through the first and the last of them.  No step is slow (no
// division, no square root): the spheres wait on it.
HWY_INLINE bool block_fan(const BlockRays& b, Fan& fan) {
    const DW dw;
    const DD dd;
    const auto valid = hn::Gt(hn::Load(dw, b.valid_narrow), hn::Zero(dw));
    const std::intptr_t first_lane = hn::FindFirstTrue(dw, valid);
    if (first_lane < 0) {
        return false;
    }
    const auto first = static_cast<std::size_t>(first_lane);
    std::size_t last = hn::Lanes(dw) - 1;
    while (b.valid[last] == 0.0) {
        --last;
    }
    // Step: one origin.
    const auto at = [&](std::size_t k) {
        return hn::Eq(hn::Load(dw, b.narrow[k]), hn::Set(dw, b.narrow[k][first]));
    };
    if (last == first || !hn::AllTrue(dw, hn::Or(hn::Not(valid), hn::And(hn::And(at(0), at(1)), at(2))))) {
        return false;
    }
    // Step: the plane's normal, the first direction times the last, made
    // about unit by the target's estimate of 1/sqrt.
    const double ax = b.wide[3][first], ay = b.wide[4][first], az = b.wide[5][first];
    const double bx = b.wide[3][last], by = b.wide[4][last], bz = b.wide[5][last];
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const float nn = static_cast<float>((nx * nx + ny * ny) + nz * nz);
    const double scale = hn::GetLane(hn::ApproximateReciprocalSqrt(hn::Set(DF(), nn)));
    fan.nx = static_cast<float>(nx * scale);
    fan.ny = static_cast<float>(ny * scale);
    fan.nz = static_cast<float>(nz * scale);
    const double uu = (double{fan.nx} * fan.nx + double{fan.ny} * fan.ny) + double{fan.nz} * fan.nz;
    if (!(uu >= 0.5 && uu <= fan_greatest_length2)) {
        return false;  // parallel directions, beyond float, or a poor estimate
    }
    // Step: the least spread of the ladder that bounds every ray's angle
    // with the plane: (n.d)^2 <= fan_sine2(spread) |n|^2 |d|^2.
    const VD ux = hn::Set(dd, double{fan.nx}), uy = hn::Set(dd, double{fan.ny}),
             uz = hn::Set(dd, double{fan.nz});
    std::size_t rung = 0;
    for (std::size_t first_ray = 0; first_ray < hn::Lanes(dw); first_ray += hn::Lanes(dd)) {
        const VD dx = hn::Load(dd, b.wide[3] + first_ray), dy = hn::Load(dd, b.wide[4] + first_ray);
        const VD dz = hn::Load(dd, b.wide[5] + first_ray);
        const VD along = sum3(hn::Mul(ux, dx), hn::Mul(uy, dy), hn::Mul(uz, dz));
        const VD square = hn::Mul(sum3(hn::Mul(dx, dx), hn::Mul(dy, dy), hn::Mul(dz, dz)), hn::Set(dd, uu));
        const MD line = hn::Gt(hn::Load(dd, b.valid + first_ray), hn::Zero(dd));
        const VD along2 = hn::IfThenElseZero(line, hn::Mul(along, along));
        while (rung < fan_rungs &&
               !hn::AllTrue(
                   dd, hn::Le(along2, hn::Mul(square, hn::Set(dd, lanes::fan_sine2(fan_ladder[rung])))))) {
            ++rung;
        }
    }
    if (rung == fan_rungs) {
        return false;
    }
    fan.spread = fan_ladder[rung];
    fan.ox = b.narrow[0][first];
    fan.oy = b.narrow[1][first];
    fan.oz = b.narrow[2][first];
    return true;
}

// Fewer spheres are quicker to test one by one.
constexpr std::size_t fan_least_spheres = 8;

// Spheres are passed over by the fan in pieces of this many, indexed from
// the piece's start.
constexpr std::size_t fan_chunk = 256;

// The indices in spheres[0..m), m <= fan_chunk, of the spheres the fan does
// not certainly miss, in order; `kept` has room for fan_chunk + block_lanes.
HWY_INLINE std::size_t fan_survivors(const Fan& fan, const Sphere* spheres, std::size_t m,
                                     std::int32_t* kept) {
    static_assert(sizeof(Sphere) == 4 * sizeof(float), "a sphere is four floats: centre and radius");
    const DW dw;
    const hn::RebindToSigned<DW> di;
    const std::size_t lanes = hn::Lanes(dw);
    // Formed once: GCC builds Iota in memory, lane by lane.
    const auto lane = hn::Iota(di, 0);
    std::size_t count = 0;
    for (std::size_t j = 0; j < m; j += lanes) {
        const std::size_t here = m - j < lanes ? m - j : lanes;
        // The last vector is padded with its first sphere; FirstN drops the padding.
        HWY_ALIGN Sphere rest[block_lanes];
        const Sphere* from = padded(spheres + j, here, lanes, spheres[j], rest);
        VW cx, cy, cz, r;
        hn::LoadInterleaved4(dw, reinterpret_cast<const float*>(from), cx, cy, cz, r);
        const auto keep = hn::AndNot(fan_miss(dw, fan, cx, cy, cz, r), hn::FirstN(dw, here));
        // Compressed in a register, then stored: AMD's Zen 4 takes about a
        // hundred cycles to store compressed lanes straight to memory.
        const auto keep_index = hn::RebindMask(di, keep);
        const auto index = hn::Add(lane, hn::Set(di, static_cast<std::int32_t>(j)));
        hn::StoreU(hn::Compress(index, keep_index), di, kept + count);
        count += hn::CountTrue(di, keep_index);
    }
    return count;
}

// The bounds of rays first to first + count - 1 in lanes: each ray's from an
// array, or one for every ray.  Lanes past count are padding, zero rays,
// which have no line: their bounds may be any.
HWY_INLINE VW bound_lanes(const float* bound, std::size_t first, std::size_t count) {
    const DW dw;
    if (count == hn::Lanes(dw)) {
        return hn::LoadU(dw, bound + first);
    }
    HWY_ALIGN float rest[block_lanes];
    return hn::Load(dw, padded(bound + first, count, hn::Lanes(dw), 0.0F, rest));
}

HWY_INLINE VW bound_lanes(detail::SameBound bound, std::size_t /* first */, std::size_t /* count */) {
    return hn::Set(DW(), bound.value);
}

// A block's t_min or t_max for its vector of rays from lane `first`, in
// double lanes: each ray's own, as the block holds them widened (`row`:
// b.lower or b.upper), or one bound for every ray, set where it is read.
HWY_INLINE VD wide_bound(const double* row, std::size_t first, const float* /* bound */) {
    return hn::Load(DD(), row + first);
}

HWY_INLINE VD wide_bound(const double* /* row */, std::size_t /* first */, detail::SameBound bound) {
    return hn::Set(DD(), double{bound.value});
}

// The block's rays from lane `first`, one vector of them, against the sphere of index j.
template <class Bound>
HWY_INLINE void vector_root(const BlockRays& b, std::size_t first, Bound t_min, const Sphere& sphere,
                            std::size_t j, Nearest& nearest) {
    const DD dd;
    nearer_root(hn::Load(dd, b.wide[0] + first), hn::Load(dd, b.wide[1] + first),
                hn::Load(dd, b.wide[2] + first), hn::Load(dd, b.wide[3] + first),
                hn::Load(dd, b.wide[4] + first), hn::Load(dd, b.wide[5] + first),
                hn::Gt(hn::Load(dd, b.valid + first), hn::Zero(dd)), wide_bound(b.lower, first, t_min),
                sphere, j, nearest);
}

// What a batch is after: each ray's nearest hit (closest_hit), or only
// whether it has one (occluded), which may stop at the first.
enum class Want { nearest, any };

// Every ray of the block that can find a hit has found one.
HWY_INLINE bool settled(const BlockRays& b, const Nearest (&nearest)[2]) {
    const DD dd;
    for (std::size_t k = 0; k < lanes::parts(); ++k) {
        const MD open = hn::Gt(hn::Load(dd, b.valid + k * hn::Lanes(dd)), hn::Zero(dd));
        if (!hn::AllFalse(dd, hn::AndNot(hn::Ge(VD(nearest[k].index), hn::Zero(dd)), open))) {
            return false;
        }
    }
    return true;
}

// The block's rays (`in`: in float lanes) the certain-miss filter takes for
// misses of the sphere; none where its bound does not cover the radius.
HWY_INLINE hn::Mask<DW> sphere_misses(const lanes::Block& in, const Sphere& sphere) {
    const DW dw;
    const float r2 = sphere.radius * sphere.radius;
    // Guard: the filter's bound holds for these radii only.
    if (!(r2 >= lanes::certain_miss_least_radius2 && r2 <= lanes::certain_miss_greatest_length2)) {
        return hn::FirstN(dw, 0);
    }
    const VW fx = hn::Sub(VW(in.ox), hn::Set(dw, sphere.center.x));
    const VW fy = hn::Sub(VW(in.oy), hn::Set(dw, sphere.center.y));
    const VW fz = hn::Sub(VW(in.oz), hn::Set(dw, sphere.center.z));
    return lanes::certain_miss(dw, fx, fy, fz, VW(in.dx), VW(in.dy), VW(in.dz), hn::Set(dw, r2));
}

// The sphere of index j against the block (`in`: its rays in float lanes),
// the exact steps only for the vectors of rays whose bit is set in `parts`
// (bit k: rays k * Lanes(DD) on); true when the block needs no more spheres.
template <Want want, class Bound>
HWY_INLINE bool visit_sphere(const BlockRays& b, const lanes::Block& in, Bound t_min, const Sphere& sphere,
                             std::size_t j, Nearest (&nearest)[2], std::uint32_t parts_open = ~0U) {
    const DW dw;
    const std::size_t vector = hn::Lanes(DD());
    const std::size_t parts = lanes::parts();
    if (!detail::valid_sphere(sphere)) {
        return false;
    }
    // Step: certain misses in float lanes; the exact steps for each vector
    // of rays the filter leaves.
    const auto miss = sphere_misses(in, sphere);
    if (hn::AllTrue(dw, miss)) {
        return false;
    }
    const VW missed = hn::VecFromMask(dw, miss);
    for (std::size_t k = 0; k < parts; ++k) {
        if (((parts_open >> k) & 1U) != 0 && !hn::AllTrue(DF(), hn::MaskFromVec(lanes::part(missed, k)))) {
            vector_root(b, k * vector, t_min, sphere, j, nearest[k]);
        }
    }
    return want == Want::any && settled(b, nearest);
}

// Nothing found yet for the block: each ray's interval ends at its own t_max.
template <class Bound>
HWY_INLINE void nothing_found(const BlockRays& b, Bound t_max, Nearest (&nearest)[2]) {
    const DD dd;
    const std::size_t vector = hn::Lanes(dd);
    for (std::size_t k = 0; k < lanes::parts(); ++k) {
        nearest[k].t = wide_bound(b.upper, k * vector, t_max);
        nearest[k].index = hn::Set(dd, -1.0);
        nearest[k].far = hn::Zero(dd);
        nearest[k].fx = hn::Zero(dd);
        nearest[k].fy = hn::Zero(dd);
        nearest[k].fz = hn::Zero(dd);
    }
}

// The block's rays in float lanes.
HWY_INLINE lanes::Block float_rays(const BlockRays& b) {
    const DW dw;
    return lanes::Block{hn::Load(dw, b.narrow[0]), hn::Load(dw, b.narrow[1]), hn::Load(dw, b.narrow[2]),
                        hn::Load(dw, b.narrow[3]), hn::Load(dw, b.narrow[4]), hn::Load(dw, b.narrow[5])};
}

// What the block found, into `out`: for Want::any only row 0 (the index, -1
// for none), else every row (nearest_hit).
template <Want want>
HWY_INLINE void block_answers(const BlockRays& b, const Nearest (&nearest)[2],
                              double (&out)[8][block_lanes]) {
    const DD dd;
    const std::size_t vector = hn::Lanes(dd);
    for (std::size_t k = 0; k < lanes::parts(); ++k) {
        if (want == Want::any) {
            hn::Store(VD(nearest[k].index), dd, out[0] + k * vector);
        } else {
            nearest_hit(b, k * vector, nearest[k], out);
        }
    }
}

// One block of rays against every sphere, each ray over its own interval.
// For Want::any the block stops once every ray that can find a hit has one,
// and only row 0 of `out` is written.
template <Want want, class Bound>
HWY_INLINE void closest_block(const BlockRays& b, const Sphere* spheres, std::size_t m, Bound t_min,
                              Bound t_max, double (&out)[8][block_lanes]) {
    Nearest nearest[2];
    nothing_found(b, t_max, nearest);
    const lanes::Block in = float_rays(b);
    // Step: spheres the whole fan misses for certain, in float lanes, a
    // vector of spheres at a time; the rest in order of index.
    Fan fan;
    if (m >= fan_least_spheres && block_fan(b, fan)) {
        HWY_ALIGN std::int32_t kept[fan_chunk + block_lanes];
        bool done = false;
        for (std::size_t start = 0; start < m && !done; start += fan_chunk) {
            const std::size_t count =
                fan_survivors(fan, spheres + start, m - start < fan_chunk ? m - start : fan_chunk, kept);
            for (std::size_t i = 0; i < count && !done; ++i) {
                const std::size_t j = start + static_cast<std::size_t>(kept[i]);
                done = visit_sphere<want>(b, in, t_min, spheres[j], j, nearest);
            }
        }
    } else {
        for (std::size_t j = 0; j < m; ++j) {
            if (visit_sphere<want>(b, in, t_min, spheres[j], j, nearest)) {
                break;
            }
        }
    }
    block_answers<want>(b, nearest, out);
}

// Rays first to first + count - 1 (count at most a block) into the block's
// lanes, each with its bounds; the lanes past count are zero rays, which
// have no line.  Returns whether any ray of the block can find a hit.
template <class Bound>
HWY_INLINE bool load_rays(const Ray* rays, std::size_t first, std::size_t count, Bound t_min, Bound t_max,
                          BlockRays& b) {
    const DW dw;
    const std::size_t block = hn::Lanes(dw);
    const std::size_t vector = hn::Lanes(DD());
    // Step: the rays into lanes; the last block is padded with zero rays.
    HWY_ALIGN Ray rest[block_lanes];
    const lanes::Block in = lanes::load_block(padded(rays + first, count, block, Ray{}, rest));
    const VW ox = in.ox, oy = in.oy, oz = in.oz, dx = in.dx, dy = in.dy, dz = in.dz;
    hn::Store(ox, dw, b.narrow[0]);
    hn::Store(oy, dw, b.narrow[1]);
    hn::Store(oz, dw, b.narrow[2]);
    hn::Store(dx, dw, b.narrow[3]);
    hn::Store(dy, dw, b.narrow[4]);
    hn::Store(dz, dw, b.narrow[5]);
    const VW lower = bound_lanes(t_min, first, count), upper = bound_lanes(t_max, first, count);
    // Step: valid_ray and valid_interval in lanes: finite components, a
    // direction other than zero, t_min < t_max (false for a NaN).
    const auto finite = hn::And(hn::And(hn::And(hn::IsFinite(ox), hn::IsFinite(oy)), hn::IsFinite(oz)),
                                hn::And(hn::And(hn::IsFinite(dx), hn::IsFinite(dy)), hn::IsFinite(dz)));
    const VW zero = hn::Zero(dw);
    const auto moving = hn::Or(hn::Or(hn::Ne(dx, zero), hn::Ne(dy, zero)), hn::Ne(dz, zero));
    const auto open = hn::Lt(lower, upper);
    const auto valid = hn::And(hn::And(finite, moving), open);
    if (hn::AllFalse(dw, valid)) {
        return false;
    }
    hn::Store(hn::IfThenElseZero(valid, hn::Set(dw, 1.0F)), dw, b.valid_narrow);
    for (std::size_t start = 0; start < block; start += vector) {
        for (std::size_t k = 0; k < 6; ++k) {
            hn::Store(hn::PromoteTo(DD(), hn::Load(DF(), b.narrow[k] + start)), DD(), b.wide[k] + start);
        }
        hn::Store(hn::PromoteTo(DD(), hn::Load(DF(), b.valid_narrow + start)), DD(), b.valid + start);
        // Each ray's own bounds widened once here; one for every ray is
        // set where it is read (wide_bound).
        if (!std::is_same<Bound, detail::SameBound>::value) {
            hn::Store(hn::PromoteTo(DD(), lanes::part(lower, start / vector)), DD(), b.lower + start);
            hn::Store(hn::PromoteTo(DD(), lanes::part(upper, start / vector)), DD(), b.upper + start);
        }
    }
    return true;
}

// The block's answers (`out`, block_answers) for rays first to first +
// count - 1, each value rounded to float once.  For Want::any, hits and
// index are not written.
template <Want want>
HWY_INLINE void store_answers(const double (&out)[8][block_lanes], std::size_t first, std::size_t count,
                              Hit* hits, std::size_t* index, int* found) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = first + i;
        found[k] = out[0][i] >= 0.0 ? 1 : 0;
        if (want == Want::nearest && found[k] == 1) {
            using detail::to_single;
            hits[k] = Hit{to_single(out[1][i]),
                          {to_single(out[2][i]), to_single(out[3][i]), to_single(out[4][i])},
                          {to_single(out[5][i]), to_single(out[6][i]), to_single(out[7][i])}};
            index[k] = static_cast<std::size_t>(out[0][i]);
        }
    }
}

// The batch: rays[i] over (t_min[i], t_max[i]), read as Bound gives them
// (spheres/interval.hpp).  For Want::any, hits and index are not written.
template <Want want, class Bound>
HWY_INLINE void closest_rays(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m,
                             Bound t_min, Bound t_max, Hit* hits, std::size_t* index, int* found) {
    const std::size_t block = hn::Lanes(DW());
    HWY_ALIGN BlockRays b;
    HWY_ALIGN double out[8][block_lanes] = {};  // rows 1-7 are read only where row 0 found a sphere
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = n - first < block ? n - first : block;
        // A block where no ray can find a hit meets no sphere.
        if (!load_rays(rays, first, count, t_min, t_max, b)) {
            for (std::size_t i = 0; i < count; ++i) {
                found[first + i] = 0;
            }
            continue;
        }
        closest_block<want>(b, spheres, m, t_min, t_max, out);
        store_answers<want>(out, first, count, hits, index, found);
    }
}

}  // namespace geometry::sphere_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_CLOSEST_HIT_INL_H_
