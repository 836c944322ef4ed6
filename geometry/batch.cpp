// The batch routines in SIMD lanes, one ray per lane, compiled once for each
// Highway target and chosen at run time for the processor.  Each lane follows
// the one-ray routines step for step (quadratic.hpp, numeric.hpp,
// reflect.cpp): every operation of the numeric rules is exact IEEE arithmetic
// in a lane too, so each lane gives the one-ray result's bits.

#include <cstddef>
#include <cstdint>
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

#include "geometry/batch_lanes-inl.h"
#include "geometry/batch_layout-inl.h"
#include "geometry/certain_miss-inl.h"

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Every NaN the batch writes is the quiet NaN 0x7FC00000, whatever the
// hardware produced.
template <class V>
HWY_INLINE V quiet_nan_for_nan(V x) {
    const hn::DFromV<V> d;
    const V quiet_nan = hn::BitCast(d, hn::Set(hn::RebindToUnsigned<decltype(d)>(), 0x7FC00000U));
    return hn::IfThenElse(hn::IsNaN(x), quiet_nan, x);
}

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

// Step: certain misses against the unit sphere, decided in float lanes for a
// block of rays (certain_miss-inl.h); the exact steps give those lanes no
// real root, so they are written as misses without them.
HWY_INLINE MW certain_misses(const Block& b) {
    const DW dw;
    return certain_miss(dw, VW(b.ox), VW(b.oy), VW(b.oz), VW(b.dx), VW(b.dy), VW(b.dz), hn::Set(dw, 1.0F));
}

// Calls vector(ray, i) for the vectors of rays rays[i, i + Lanes(DD())) of
// every whole block, and for the vectors after the last block, except where
// all of a vector's lanes are certain misses (with `filter`): their flags
// are written 0.  Returns the index of the first ray not done.
template <typename Vector>
HWY_INLINE std::size_t whole_vectors(const Ray* rays, std::size_t n, int* flags, bool filter, Vector vector) {
    const std::size_t lanes = hn::Lanes(DD());
    const std::size_t block = hn::Lanes(DW());
    std::size_t i = 0;
    // With fewer than 8 float lanes a block is too short to pay for joining
    // and splitting its vectors on camera rays (docs/performance.md).
    filter = filter && block >= 8;
    for (; filter && i + block <= n; i += block) {
        const Block b = load_block(rays + i);
        const MW miss = certain_misses(b);
        if (hn::AllTrue(DW(), miss)) {
            store_misses(flags + i);
            continue;
        }
        const VW missed = hn::VecFromMask(DW(), miss);
        for (std::size_t k = 0; k < parts(); ++k) {
            if (hn::AllTrue(DF(), hn::MaskFromVec(part(missed, k)))) {
                store_hits(hn::FirstN(DF(), 0), flags + i + k * lanes);
            } else {
                vector(part(b, k), i + k * lanes);
            }
        }
    }
    for (; i + lanes <= n; i += lanes) {
        vector(load_rays(rays + i), i);
    }
    return i;
}

// One vector of rays through each routine.  Each reads all its rays before
// it writes, so `out` may be `rays`.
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

// One vector of rays through a routine that finds a t: `root` tells which
// lanes hit and their t, `result` forms what those lanes write.
template <MF (*root)(const Rays&, VF&), auto result, typename Output>
HWY_INLINE void hit_vector(const Rays& ray, Output* out, int* hits) {
    VF t = hn::Zero(DF());
    const MF hit = root(ray, t);
    store_hits(hit, hits);
    if (!hn::AllFalse(DF(), hit)) {
        store_results(hit, result(ray, t), out);
    }
}

// Runs `vector(ray, out, hits)` over whole vectors of rays, then over the
// last few copied into a vector's worth of records (the spare lanes hold zero
// rays, whose results are dropped): the hits are copied back, and each output
// record where its hit is 1.  The filter is for the unit-sphere routines.
template <typename Output, typename Vector>
HWY_INLINE void run_vectors(const Ray* rays, std::size_t n, Output* out, int* hits, bool filter, Vector vector) {
    const std::size_t i =
        whole_vectors(rays, n, hits, filter, [&](const Rays& ray, std::size_t at) { vector(ray, out + at, hits + at); });
    if (i == n) {
        return;
    }
    Ray last[max_lanes] = {};
    Output last_out[max_lanes] = {};
    int last_hits[max_lanes] = {};
    for (std::size_t j = i; j < n; ++j) {
        last[j - i] = rays[j];
    }
    vector(load_rays(last), last_out, last_hits);
    for (std::size_t j = i; j < n; ++j) {
        hits[j] = last_hits[j - i];
        if (last_hits[j - i] == 1) {
            out[j] = last_out[j - i];
        }
    }
}

void count_batch(const Ray* rays, std::size_t n, int* counts) {
    const std::size_t i =
        whole_vectors(rays, n, counts, true, [&](const Rays& ray, std::size_t at) { count_vector(ray, counts + at); });
    if (i < n) {
        Ray last[max_lanes] = {};
        int last_counts[max_lanes] = {};
        for (std::size_t j = i; j < n; ++j) {
            last[j - i] = rays[j];
        }
        count_vector(load_rays(last), last_counts);
        for (std::size_t j = i; j < n; ++j) {
            counts[j] = last_counts[j - i];
        }
    }
}

void intersect_batch(const Ray* rays, std::size_t n, Vec3* points, int* hits) {
    run_vectors(rays, n, points, hits, true, hit_vector<first_hit, point_at, Vec3>);
}

void reflect_batch(const Ray* rays, std::size_t n, Ray* out, int* hits) {
    run_vectors(rays, n, out, hits, true, hit_vector<first_hit, reflect_at, Ray>);
}

void intersect_from_surface_batch(const Ray* rays, std::size_t n, Vec3* points, int* hits) {
    run_vectors(rays, n, points, hits, false, hit_vector<far_root, surface_point, Vec3>);
}

void reflect_from_surface_batch(const Ray* rays, std::size_t n, Ray* out, int* hits) {
    run_vectors(rays, n, out, hits, false, hit_vector<far_root, reflect_from_surface_at, Ray>);
}

// flags[i] = 1 where the filter takes rays[i] for a certain miss, else 0:
// for the tests and the benchmark's hit rate.
void certain_miss_batch(const Ray* rays, std::size_t n, int* flags) {
    const std::size_t block = hn::Lanes(DW());
    const hn::Rebind<std::int32_t, DW> di;
    for (std::size_t i = 0; i < n; i += block) {
        Ray padded[2 * max_lanes] = {};
        std::int32_t lanes[2 * max_lanes] = {};
        for (std::size_t j = i; j < n && j < i + block; ++j) {
            padded[j - i] = rays[j];
        }
        const MW miss = certain_misses(load_block(padded));
        hn::StoreU(hn::IfThenElseZero(hn::RebindMask(di, miss), hn::Set(di, 1)), di, lanes);
        for (std::size_t j = i; j < n && j < i + block; ++j) {
            flags[j] = lanes[j - i];
        }
    }
}

// The floor of a batch that decides every ray a miss: the blocks loaded into
// float lanes and a flag stored for each ray, and between them only what keeps
// the loads alive (the six components or-ed, compared with a pattern no ray
// of the benchmark has), for the benchmark.
void read_write_batch(const Ray* rays, std::size_t n, int* flags) {
    const DW dw;
    const hn::RebindToUnsigned<DW> du;
    const hn::Rebind<std::int32_t, DW> di;
    const std::size_t block = hn::Lanes(dw);
    std::size_t i = 0;
    for (; i + block <= n; i += block) {
        const Block b = load_block(rays + i);
        const auto any = hn::Or(hn::Or(hn::Or(hn::BitCast(du, VW(b.ox)), hn::BitCast(du, VW(b.oy))),
                                       hn::Or(hn::BitCast(du, VW(b.oz)), hn::BitCast(du, VW(b.dx)))),
                                hn::Or(hn::BitCast(du, VW(b.dy)), hn::BitCast(du, VW(b.dz))));
        const auto odd = hn::RebindMask(di, hn::Eq(any, hn::Set(du, 1U)));
        hn::StoreU(hn::IfThenElseZero(odd, hn::Set(di, 1)), di, reinterpret_cast<std::int32_t*>(flags + i));
    }
    for (; i < n; ++i) {
        flags[i] = 0;
    }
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
HWY_EXPORT(certain_miss_batch);
HWY_EXPORT(read_write_batch);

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

void detail::certain_misses(const Ray* rays, std::size_t n, int* flags) {
    HWY_DYNAMIC_DISPATCH(certain_miss_batch)(rays, n, flags);
}

void detail::read_and_write_only(const Ray* rays, std::size_t n, int* flags) {
    HWY_DYNAMIC_DISPATCH(read_write_batch)(rays, n, flags);
}

}  // namespace geometry
#endif  // HWY_ONCE
