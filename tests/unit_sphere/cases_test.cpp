// Rays with hand-checked answers: hits, misses, tangents, rays from inside or
// on the sphere, long and degenerate directions, NaNs and signed zeros.

#include <gtest/gtest.h>

#include <limits>

#include "float_bits.hpp"
#include "geometry/geometry.hpp"

namespace {

using geometry::Ray;
using geometry::Vec3;
using test_support::bits_equal;
using test_support::from_bits;
using test_support::sentinel;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct SphereCase {
    const char* name;
    Ray ray;
    int count;
    bool hit;       // intersect_sphere and reflect_on_sphere both find a point
    Ray reflected;  // origin: the point; direction: the mirrored direction
};

// (name, ray, count, hit, reflected ray)
const SphereCase cases[] = {
    {"head_on", {{0, 0, -5}, {0, 0, 1}}, 2, true, {{0, 0, -1}, {0, 0, -1}}},
    {"tangent_ahead", {{0, 1, -5}, {0, 0, 1}}, 1, true, {{0, 1, 0}, {0, 0, 1}}},
    // The only root, t = -5, lies behind the origin: not a hit.
    {"tangent_behind", {{0, 1, 5}, {0, 0, 1}}, 1, false, {}},
    {"miss", {{0, 2, -5}, {0, 0, 1}}, 0, false, {}},
    {"origin_inside", {{0, 0, 0}, {1, 0, 0}}, 2, true, {{1, 0, 0}, {-1, 0, 0}}},
    {"inside_long_direction", {{0, 0, 0}, {2, 0, 0}}, 2, true, {{1, 0, 0}, {-2, 0, 0}}},
    {"long_direction", {{0, 0, -5}, {0, 0, 2}}, 2, true, {{0, 0, -1}, {0, 0, -2}}},
    {"pointing_away", {{0, 0, 5}, {0, 0, 1}}, 2, false, {}},
    // Roots -2 and exactly 0: a root at the origin is not ahead of it.
    {"on_sphere_pointing_out", {{0, 0, 1}, {0, 0, 1}}, 2, false, {}},
    {"on_sphere_pointing_in", {{0, 0, 1}, {0, 0, -1}}, 2, true, {{0, 0, -1}, {0, 0, 1}}},
    // -0 components stay -0 through the point and the mirror.
    {"negative_zeros",
     {{-0.0F, -0.0F, -5}, {-0.0F, -0.0F, 1}},
     2,
     true,
     {{-0.0F, -0.0F, -1}, {-0.0F, -0.0F, -1}}},
    // A zero direction defines no line: no count, no t = 0/0.
    {"zero_direction", {{0, 0, -5}, {0, 0, 0}}, 0, false, {}},
    {"negative_zero_direction", {{0, 0, 0}, {-0.0F, -0.0F, -0.0F}}, 0, false, {}},
    // The squared length 1e-46 rounds to zero in float.
    {"direction_too_short", {{0, 0, -5}, {0, 0, 1e-23F}}, 0, false, {}},
    {"nan_in_origin", {{0, nan, -5}, {0, 0, 1}}, 0, false, {}},
    {"nan_in_direction", {{0, 0, -5}, {0, 0, nan}}, 0, false, {}},
    {"infinite_origin", {{0, 0, -inf}, {0, 0, 1}}, 0, false, {}},
    // GCC 12's SLP vectorizer, left on, reuses the hit point before its
    // rounding to float here and misses the mirrored y by one unit.
    {"off_axis_camera_ray",
     {{0.5F, 0.25F, -3}, {-0.05F, -0.1F, 1}},
     2,
     true,
     {{from_bits(0x3ECAAF33), from_bits(0x3D2AF332), from_bits(0xBF6AD800)},
      {from_bits(0x3F31FDF0), from_bits(0xBCAF8594), from_bits(0xBF3A20F6)}}},
    // A just above 2^127, where 2*A overflows in float: both routines still
    // find the hit.
    {"squared_length_past_2_pow_127",
     {{0, 0.9F, -5}, {0, 0, from_bits(0x5F3504F4)}},
     2,
     true,
     {{0, from_bits(0x3F666666), from_bits(0xBEDF2D15)}, {0, from_bits(0x5F0E0745), from_bits(0x5EE076A2)}}},
    // A and B overflow: disc is -inf, nothing to find.
    {"squared_length_overflows", {{0, 0, -5}, {0, 0, 0x1p64F}}, 0, false, {}},
};

// Test names carry the case's name; the record itself need not be printed.
void PrintTo(const SphereCase& c, std::ostream* os) { *os << c.name; }

class SphereCaseTest : public ::testing::TestWithParam<SphereCase> {};

TEST_P(SphereCaseTest, CountsIntersections) {
    EXPECT_EQ(GetParam().count, geometry::count_intersections(GetParam().ray));
}

TEST_P(SphereCaseTest, FindsPointOrLeavesItUntouched) {
    const SphereCase& c = GetParam();
    Vec3 point = sentinel.origin;
    EXPECT_EQ(c.hit ? 1 : 0, geometry::intersect_sphere(c.ray, point));
    EXPECT_PRED_FORMAT2(bits_equal, c.hit ? c.reflected.origin : sentinel.origin, point);
}

TEST_P(SphereCaseTest, ReflectsOrLeavesOutputUntouched) {
    const SphereCase& c = GetParam();
    Ray out = sentinel;
    EXPECT_EQ(c.hit ? 1 : 0, geometry::reflect_on_sphere(c.ray, out));
    EXPECT_PRED_FORMAT2(bits_equal, c.hit ? c.reflected : sentinel, out);
}

INSTANTIATE_TEST_SUITE_P(Rays, SphereCaseTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<SphereCase>& param) { return param.param.name; });

// reflect_at takes t as given, even where no hit would choose it.
TEST(ReflectAt, UsesAnyParameter) {
    Ray out = sentinel;
    geometry::reflect_at({{0, 1, 5}, {0, 0, 1}}, -5.0F, out);  // the tangent point behind the origin
    EXPECT_PRED_FORMAT2(bits_equal, (Ray{{0, 1, 0}, {0, 0, 1}}), out);

    out = sentinel;
    geometry::reflect_at({{0, 0, -5}, {0, 0, 0}}, 3.0F, out);  // no direction to move along
    EXPECT_PRED_FORMAT2(bits_equal, (Ray{{0, 0, -5}, {0, 0, 0}}), out);

    out = sentinel;
    geometry::reflect_at({{0, 0, -5}, {0, 0, 1}}, nan, out);
    EXPECT_PRED_FORMAT2(bits_equal, (Ray{{nan, nan, nan}, {nan, nan, nan}}), out);
}

// The output may be the input record itself: each routine reads all of the
// ray before it writes.
TEST(Aliasing, OutputMayBeTheInput) {
    for (const SphereCase& c : cases) {
        Vec3 point = c.ray.origin;
        const int hit = geometry::intersect_sphere(c.ray, point);
        Ray ray = c.ray;
        EXPECT_EQ(hit, geometry::intersect_sphere(ray, ray.origin)) << c.name;
        EXPECT_PRED_FORMAT2(bits_equal, point, ray.origin) << c.name;

        Ray separate = c.ray;
        geometry::reflect_on_sphere(c.ray, separate);
        ray = c.ray;
        EXPECT_EQ(hit, geometry::reflect_on_sphere(ray, ray)) << c.name;
        EXPECT_PRED_FORMAT2(bits_equal, separate, ray) << c.name;

        geometry::reflect_at(c.ray, 0.75F, separate);
        ray = c.ray;
        geometry::reflect_at(ray, 0.75F, ray);
        EXPECT_PRED_FORMAT2(bits_equal, separate, ray) << c.name;
    }
}

TEST(Dot, SumsInOrderAndRoundsOnce) {
    EXPECT_PRED_FORMAT2(bits_equal, 32.0F, geometry::dot({1, 2, 3}, {4, 5, 6}));
    // 1 + 2^-30 - 1 in double is 2^-30; a float sum would give 0.
    EXPECT_PRED_FORMAT2(bits_equal, 0x1p-30F, geometry::dot({1, 0x1p-15F, -1}, {1, 0x1p-15F, 1}));
    EXPECT_PRED_FORMAT2(bits_equal, -0.0F, geometry::dot({-0.0F, -0.0F, -0.0F}, {1, 1, 1}));
}

}  // namespace
