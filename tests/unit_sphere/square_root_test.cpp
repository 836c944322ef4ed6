// The square root of the discriminant is taken with sqrt; the numeric rules
// state it as pow(x, 0.5).  Checked here over every positive finite float,
// with this platform's math library (every RAYSPHERE_SQRT_CHECK_STRIDE-th
// float where the build asks for a sample), on RAYSPHERE_SQRT_CHECK_THREADS
// threads, or one per processor when it is 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "float_bits.hpp"
#include "geometry/unit_sphere/quadratic.hpp"

#ifndef RAYSPHERE_SQRT_CHECK_STRIDE
#define RAYSPHERE_SQRT_CHECK_STRIDE 1
#endif
#ifndef RAYSPHERE_SQRT_CHECK_THREADS
#define RAYSPHERE_SQRT_CHECK_THREADS 0
#endif

namespace {

constexpr std::uint32_t stride = RAYSPHERE_SQRT_CHECK_STRIDE;
constexpr unsigned threads_asked = RAYSPHERE_SQRT_CHECK_THREADS;

using test_support::from_bits;

constexpr std::uint32_t smallest_subnormal = 0x00000001;
constexpr std::uint32_t largest_finite = 0x7F7FFFFF;

// Read at run time: a compiler that may ignore errno (em++) otherwise turns
// pow(x, 0.5) into sqrt(x) and the check compares sqrt with itself.
volatile double one_half = 0.5;

// The first float in [first, last] where the two roots differ, or 0.
std::uint32_t first_difference(std::uint32_t first, std::uint32_t last) {
    const double exponent = one_half;
    for (std::uint32_t bits = first; bits <= last; bits += stride) {
        const float x = from_bits(bits);
        const float by_pow = static_cast<float>(std::pow(double{x}, exponent));
        if (test_support::bits_of(by_pow) != test_support::bits_of(geometry::detail::square_root(x))) {
            return bits;
        }
    }
    return 0;
}

TEST(SquareRoot, EqualsPowerOneHalfOnEveryPositiveFloat) {
    const unsigned workers =
        threads_asked != 0 ? threads_asked : std::max(1U, std::thread::hardware_concurrency());
    const std::uint32_t span = (largest_finite - smallest_subnormal) / workers + 1;
    std::vector<std::uint32_t> found(workers, 0);
    const auto check_span = [&found, workers, span](unsigned w) {
        const std::uint32_t first = smallest_subnormal + w * span;
        const std::uint32_t last = w + 1 == workers ? largest_finite : first + span - 1;
        found[w] = first_difference(first, last);
    };
    // This thread checks the first span itself: where threads cannot be
    // started (wasm32 without -pthread) it is the only worker.
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers; ++w) {
        threads.emplace_back(check_span, w);
    }
    check_span(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::uint32_t bits : found) {
        EXPECT_EQ(0U, bits) << "pow and sqrt round differently at "
                            << test_support::describe(from_bits(bits));
    }
}

TEST(SquareRoot, Infinity) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(inf, geometry::detail::square_root(inf));
}

}  // namespace
