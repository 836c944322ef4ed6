#pragma once

// The rounding every family shares: one rounding point from double to float,
// and one quiet NaN for every NaN written.

#include <cfloat>
#include <limits>

#include "geometry/records.hpp"

// x87 arithmetic keeps doubles in 80-bit registers and rounds twice: 32-bit
// x86 builds must do their floating point in SSE2 (-msse2 -mfpmath=sse).
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "raysphere needs float and double evaluated in their own precision (FLT_EVAL_METHOD 0)"
#endif

// -ffast-math reorders sums and assumes NaN never happens: both change results.
#ifdef __FAST_MATH__
#error "raysphere must not be built with -ffast-math"
#endif

namespace geometry::detail {

// Overflow to infinity, NaN that fails every comparison, division by zero:
// the routines rely on IEEE 754 arithmetic for all of them.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "raysphere needs IEEE 754 float and double");

// The one rounding point of the numeric rules: a value evaluated in double,
// rounded to the nearest float (ties to even).
inline float to_single(double value) { return static_cast<float>(value); }

// Processors disagree on the sign and payload of the NaNs their arithmetic
// makes (x86 gives 0xFFC00000, ARM 0x7FC00000): every float a routine writes
// that can be a NaN goes through here, so that a NaN result is always
// 0x7FC00000.
inline float canonical(float value) {
    return value == value ? value : std::numeric_limits<float>::quiet_NaN();
}

inline Vec3 canonical(const Vec3& v) { return Vec3{canonical(v.x), canonical(v.y), canonical(v.z)}; }

}  // namespace geometry::detail
