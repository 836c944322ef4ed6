/*
 * Compares floats and geometry records by bit pattern and prints them for failure messages. The
 * overloads for Vec3, Ray and Hit go down member by member to the float ones, so a difference in a
 * single component counts and is shown.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "geometry/geometry.hpp"

// Results are compared by their bits, NaNs included: every NaN the library
// writes is 0x7FC00000.
namespace test_support {

inline std::uint32_t bits_of(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float from_bits(std::uint32_t bits) {
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Unlike ==, this tells 0.0F from -0.0F (0x00000000 and 0x80000000) and finds a NaN equal to
// itself when the payloads match.
inline bool same_bits(float expected, float actual) { return bits_of(expected) == bits_of(actual); }

// Nine significant digits identify a finite float; the hex word also shows a NaN's sign and
// payload, which %g does not give reliably.
inline std::string describe(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (0x%08X)", double{value}, static_cast<unsigned>(bits_of(value)));
    return text;
}

inline std::string describe(const geometry::Vec3& v) {
    return "(" + describe(v.x) + ", " + describe(v.y) + ", " + describe(v.z) + ")";
}

inline bool same_bits(const geometry::Vec3& expected, const geometry::Vec3& actual) {
    return same_bits(expected.x, actual.x) && same_bits(expected.y, actual.y) &&
           same_bits(expected.z, actual.z);
}

inline bool same_bits(const geometry::Ray& expected, const geometry::Ray& actual) {
    return same_bits(expected.origin, actual.origin) && same_bits(expected.direction, actual.direction);
}

inline std::string describe(const geometry::Ray& ray) {
    return describe(ray.origin) + " + t*" + describe(ray.direction);
}

inline bool same_bits(const geometry::Hit& expected, const geometry::Hit& actual) {
    return same_bits(expected.t, actual.t) && same_bits(expected.point, actual.point) &&
           same_bits(expected.normal, actual.normal);
}

inline std::string describe(const geometry::Hit& hit) {
    return "t " + describe(hit.t) + " at " + describe(hit.point) + " normal " + describe(hit.normal);
}

// Outputs start as this record so that "left untouched" can be checked by bits.
inline const geometry::Ray sentinel{{from_bits(0x7FC0BEEF), -1234.5F, 1e-40F},
                                    {-0.0F, 42.0F, from_bits(0xFFC0DEAD)}};
// Keep this below sentinel, whose members it copies during initialisation. Its NaNs differ from
// 0x7FC00000, so a NaN the library wrote is not mistaken for an untouched field.
inline const geometry::Hit sentinel_hit{from_bits(0xFFC0F00D), sentinel.origin, sentinel.direction};

// For EXPECT_PRED_FORMAT2(bits_equal, expected, actual) on a float, Vec3 or Ray.
template <typename T>
::testing::AssertionResult bits_equal(const char* expected_text, const char* actual_text, const T& expected,
                                      const T& actual) {
    // The overloads for a new record type must be declared above this template: argument-dependent
    // lookup searches the type's own namespace, geometry, and not test_support.
    if (same_bits(expected, actual)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual_text << " is " << describe(actual) << "\n"
                                         << expected_text << " is " << describe(expected);
}

}  // namespace test_support
