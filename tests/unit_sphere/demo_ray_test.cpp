// The demo's fixed ray, followed through every intermediate value.

#include <gtest/gtest.h>

#include "float_bits.hpp"
#include "geometry/geometry.hpp"
#include "geometry/unit_sphere/quadratic.hpp"

namespace {

using geometry::Ray;
using geometry::Vec3;
using test_support::bits_equal;
using test_support::from_bits;

// Pins the quadratic's coefficients, the nearer root, the hit point and the mirrored ray of one
// ray, in three tests that share only demo_ray. Each of these values is worked out from the ones
// before it, so the earliest failing check is the place to look first.
const Ray demo_ray{{3.0F, 0.0F, from_bits(0x3F3504F3)}, {-1.0F, 0.0F, 0.0F}};

TEST(DemoRay, Coefficients) {
    const geometry::detail::Quadratic q = geometry::detail::quadratic_of(demo_ray);
    EXPECT_PRED_FORMAT2(bits_equal, 1.0F, q.a);
    EXPECT_PRED_FORMAT2(bits_equal, -6.0F, q.b);
    // 8.4999999829 before rounding: C is formed in double, rounded once.
    EXPECT_PRED_FORMAT2(bits_equal, 8.5F, q.c);
    // 36 - 4 * 1 * 8.5 = 2.
    EXPECT_PRED_FORMAT2(bits_equal, 2.0F, q.disc);
    EXPECT_PRED_FORMAT2(bits_equal, from_bits(0x3FB504F3), geometry::detail::square_root(q.disc));
}

TEST(DemoRay, RootAndPoint) {
    float t = 0.0F;
    ASSERT_TRUE(geometry::detail::first_hit(demo_ray, t));
    EXPECT_PRED_FORMAT2(bits_equal, from_bits(0x4012BEC3), t);

    EXPECT_EQ(2, geometry::count_intersections(demo_ray));
    Vec3 point{};
    ASSERT_EQ(1, geometry::intersect_sphere(demo_ray, point));
    // t is a multiple of 2^-22, so x = 3 - t is one too: it lands one float above z, though both
    // approximate sqrt(0.5).
    EXPECT_PRED_FORMAT2(bits_equal, (Vec3{from_bits(0x3F3504F4), 0.0F, from_bits(0x3F3504F3)}), point);
}

TEST(DemoRay, Reflection) {
    Ray out{};
    ASSERT_EQ(1, geometry::reflect_on_sphere(demo_ray, out));
    const Vec3 reversed{1.0F, -0.0F, -0.0F};
    EXPECT_PRED_FORMAT2(bits_equal, from_bits(0x3F3504F4), geometry::dot(out.origin, reversed));
    // The small positive x is what prints as 0.000000 in the report.
    const Ray expected{{from_bits(0x3F3504F4), 0.0F, from_bits(0x3F3504F3)},
                       {from_bits(0x34104448), 0.0F, 1.0F}};
    // The mirrored x is 2 * x * x - 1 with x = 0.70710683, about 1.34e-7; z rounds to exactly 1.
    EXPECT_PRED_FORMAT2(bits_equal, expected, out);
}

}  // namespace
