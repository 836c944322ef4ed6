// The rays of a unit-sphere batch in blocks and vectors: each whole block
// through the certain-miss filter first, each vector of rays through one of
// the routines' kernels, the last few rays padded to a vector.  Each vector
// reads all its rays before it writes, so `out` may be `rays`.  Included once
// per target (Highway's -inl.h style).

#if defined(GEOMETRY_LANES_RAY_BLOCKS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GEOMETRY_LANES_RAY_BLOCKS_INL_H_
#undef GEOMETRY_LANES_RAY_BLOCKS_INL_H_
#else
#define GEOMETRY_LANES_RAY_BLOCKS_INL_H_
#endif

#include <cstddef>

#include <hwy/highway.h>

#include "geometry/lanes/certain_miss-inl.h"
#include "geometry/lanes/lanes-inl.h"
#include "geometry/lanes/layout-inl.h"
#include "geometry/records.hpp"

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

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
                store_found(hn::FirstN(DF(), 0), flags + i + k * lanes);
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

// The records are written as the routines formed them: a hit of the first
// root comes from a finite ray at a finite t, so every component is finite,
// and the routines from the surface make their NaNs canonical themselves.

// One vector of rays through a routine that finds a t: `root` tells which
// lanes hit and their t, `result` forms what those lanes write.
template <MF (*root)(const Rays&, VF&), auto result, typename Output>
HWY_INLINE void hit_vector(const Rays& ray, Output* out, int* found) {
    VF t = hn::Zero(DF());
    const MF hit = root(ray, t);
    store_found(hit, found);
    if (!hn::AllFalse(DF(), hit)) {
        store_results(hit, result(ray, t), out);
    }
}

// Runs `vector(ray, out, found)` over whole vectors of rays, then over the
// last few copied into a vector's worth of records (the spare lanes hold zero
// rays, whose results are dropped): the flags are copied back, and each output
// record where its flag is 1.  The filter is for the unit-sphere routines.
template <typename Output, typename Vector>
HWY_INLINE void run_vectors(const Ray* rays, std::size_t n, Output* out, int* found, bool filter,
                            Vector vector) {
    const std::size_t i = whole_vectors(
        rays, n, found, filter, [&](const Rays& ray, std::size_t at) { vector(ray, out + at, found + at); });
    if (i == n) {
        return;
    }
    Ray last[max_lanes] = {};
    Output last_out[max_lanes] = {};
    int last_found[max_lanes] = {};
    for (std::size_t j = i; j < n; ++j) {
        last[j - i] = rays[j];
    }
    vector(load_rays(last), last_out, last_found);
    for (std::size_t j = i; j < n; ++j) {
        found[j] = last_found[j - i];
        if (last_found[j - i] == 1) {
            out[j] = last_out[j - i];
        }
    }
}

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // GEOMETRY_LANES_RAY_BLOCKS_INL_H_
