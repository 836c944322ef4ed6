// Rays that start on the sphere: a table of hand-checked rays, and paths of
// many bounces, outside and inside, that must neither find their own surface
// again nor drift.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "float_bits.hpp"
#include "geometry/geometry.hpp"

namespace {

using geometry::Ray;
using geometry::Vec3;
using test_support::bits_equal;
using test_support::describe;
using test_support::from_bits;
using test_support::sentinel;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct SurfaceCase {
    const char* name;
    Ray ray;
    bool hit;       // both routines find the far side
    Ray reflected;  // origin: the far point; direction: the mirrored direction
};

const SurfaceCase cases[] = {
    {"head_on", {{0, 0, 1}, {0, 0, -1}}, true, {{0, 0, -1}, {0, 0, 1}}},
    {"leaving", {{0, 0, 1}, {0, 0, 1}}, false, {}},
    {"chord", {{1, 0, 0}, {-1, 1, 0}}, true, {{0, 1, 0}, {-1, -1, 0}}},
    {"long_direction", {{0, 0, 1}, {0, 0, -0x1p60F}}, true, {{0, 0, -1}, {0, 0, 0x1p60F}}},
    {"short_direction", {{0, 0, 1}, {0, 0, -0x1p-30F}}, true, {{0, 0, -1}, {0, 0, 0x1p-30F}}},
    // |d|^2 = 1e-60 rounds to zero: t = B/0 is not finite.
    {"direction_too_short", {{1, 0, 0}, {-1e-30F, 0, 0}}, false, {}},
    // |d|^2 = 2^128 overflows.
    {"squared_length_overflows", {{0, 0, 1}, {0, 0, -0x1p64F}}, false, {}},
    // An origin that is the float nearest the sphere, not on it.
    {"off_axis",
     {{0.6F, 0.8F, 0}, {-1, 0, 0.5F}},
     true,
     {{from_bits(0xBEB851EC), from_bits(0x3F4CCCCD), from_bits(0x3EF5C290)},
      {from_bits(0xBF116872), from_bits(0xBF75C28F), from_bits(0xBD9BA5E6)}}},
    {"tangent", {{1, 0, 0}, {0, 1, 0}}, false, {}},
    // 2^-22 rad into the sphere is within rounding of the tangent; 2^-20 is not.
    {"grazing_within_margin", {{1, 0, 0}, {-0x1p-22F, 1, 0}}, false, {}},
    {"grazing_past_margin",
     {{1, 0, 0}, {-0x1p-20F, 1, 0}},
     true,
     {{1, 0x1p-19F, 0}, {from_bits(0xB6400000), 1, 0}}},
    {"zero_direction", {{0, 0, 1}, {0, 0, 0}}, false, {}},
    {"nan_direction", {{0, 0, 1}, {0, nan, -1}}, false, {}},
    {"nan_origin", {{nan, 0, 1}, {0, 0, -1}}, false, {}},
};

void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.name; }

class SurfaceCaseTest : public ::testing::TestWithParam<SurfaceCase> {};

// Both routines, into separate outputs and in place.
TEST_P(SurfaceCaseTest, FindsFarSideOrLeavesOutputUntouched) {
    const SurfaceCase& c = GetParam();
    const Ray expected = c.hit ? c.reflected : sentinel;

    Vec3 point = sentinel.origin;
    EXPECT_EQ(c.hit ? 1 : 0, geometry::intersect_from_surface(c.ray, point));
    EXPECT_PRED_FORMAT2(bits_equal, expected.origin, point);

    Ray out = sentinel;
    EXPECT_EQ(c.hit ? 1 : 0, geometry::reflect_from_surface(c.ray, out));
    EXPECT_PRED_FORMAT2(bits_equal, expected, out);

    if (c.hit) {
        Ray ray = c.ray;
        EXPECT_EQ(1, geometry::intersect_from_surface(ray, ray.origin));
        EXPECT_PRED_FORMAT2(bits_equal, expected.origin, ray.origin);
        ray = c.ray;
        EXPECT_EQ(1, geometry::reflect_from_surface(ray, ray));
        EXPECT_PRED_FORMAT2(bits_equal, expected, ray);
    }
}

INSTANTIATE_TEST_SUITE_P(Rays, SurfaceCaseTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<SurfaceCase>& param) { return param.param.name; });

// Step: generated rays.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

    // A unit vector, rounded to floats: a point on the sphere up to rounding.
    Vec3 unit() {
        std::normal_distribution<double> normal;
        for (;;) {
            const double x = normal(rng_);
            const double y = normal(rng_);
            const double z = normal(rng_);
            const double n = std::sqrt(x * x + y * y + z * z);
            if (n > 1e-3) {
                return Vec3{static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
            }
        }
    }

    // A ray from outside, from an eye at `distance` from the centre towards a
    // point at `reach`: reach 1 +- 1e-6 grazes the silhouette.
    Ray from_outside(double distance, double reach) {
        const Vec3 eye = scaled(unit(), distance);
        const Vec3 aim = scaled(unit(), reach);
        return Ray{eye, {aim.x - eye.x, aim.y - eye.y, aim.z - eye.z}};
    }

    // A ray along an axis that passes the sphere's edge at 2^-20 to 2^-60 in
    // slope: hits from 1e-3 down to 1e-9 rad off the tangent.
    Ray grazing() {
        float o[3] = {0, 0, 0};
        float d[3] = {0, 0, 0};
        const int edge = static_cast<int>(uniform(0, 3));
        const int along = (edge + 1 + static_cast<int>(uniform(0, 2))) % 3;
        const float side = uniform(0, 1) < 0.5 ? 1.0F : -1.0F;
        o[edge] = side;
        o[along] = static_cast<float>(-uniform(1, 10));
        d[along] = static_cast<float>(uniform(0.5, 1.5));
        d[edge] = static_cast<float>(-side * std::exp2(-uniform(20, 60)) * d[along]);
        return Ray{{o[0], o[1], o[2]}, {d[0], d[1], d[2]}};
    }

    // A ray into the sphere from a point on it, at `angle` rad from the
    // tangent plane, with a direction of length `length`.
    Ray inward(double angle, double length) {
        const Vec3 p = unit();
        const Vec3 w = unit();
        const double k = double{w.x} * p.x + double{w.y} * p.y + double{w.z} * p.z;
        double u[3] = {w.x - k * p.x, w.y - k * p.y, w.z - k * p.z};
        const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const double c = std::cos(angle) * length / n;
        const double s = std::sin(angle) * length;
        return Ray{p,
                   {static_cast<float>(u[0] * c - p.x * s), static_cast<float>(u[1] * c - p.y * s),
                    static_cast<float>(u[2] * c - p.z * s)}};
    }

private:
    static Vec3 scaled(const Vec3& v, double s) {
        return Vec3{static_cast<float>(v.x * s), static_cast<float>(v.y * s), static_cast<float>(v.z * s)};
    }
    std::mt19937_64 rng_;
};

double squared_length(const Vec3& v) { return (double{v.x} * v.x + double{v.y} * v.y) + double{v.z} * v.z; }

// Step: properties.

// A reflected ray leaves the sphere: it never finds the point it left from,
// however close to the tangent it leaves.
TEST(SurfacePaths, ReflectedRaysNeverMeetTheSphereAgain) {
    Generator gen(11);
    int tried = 0;
    int met_again = 0;
    while (tried < 1000000) {
        const int kind = tried % 4;  // camera-like, near the silhouette, close by, grazing
        const Ray ray = kind == 0   ? gen.from_outside(gen.uniform(2, 10), gen.uniform(0, 1))
                        : kind == 1 ? gen.from_outside(gen.uniform(2, 10), 1 + gen.uniform(-1e-6, 1e-6))
                        : kind == 2 ? gen.from_outside(gen.uniform(1.001, 1.5), gen.uniform(0, 1))
                                    : gen.grazing();
        Ray out{};
        if (geometry::reflect_on_sphere(ray, out) == 0) {
            continue;
        }
        ++tried;
        Vec3 point = sentinel.origin;
        if (geometry::intersect_from_surface(out, point) != 0 && ++met_again <= 5) {
            ADD_FAILURE() << "reflected " << describe(out) << " meets the sphere again at " << describe(point);
        }
    }
    EXPECT_EQ(0, met_again) << "of " << tried;
}

// Paths of a million bounces inside the sphere (a quarter of a million on
// emulated targets, RAYSPHERE_EMULATED), from random, long, short and
// near-grazing starts: none breaks, every point stays within 4 ulps of the
// sphere (|P|^2 - 1 <= 4 * 2^-23) and the direction keeps its length to 1e-2.
TEST(SurfacePaths, LongPathsInsideNeitherBreakNorDrift) {
    Generator gen(12);
#if RAYSPHERE_EMULATED
    constexpr int bounces = 250000;
#else
    constexpr int bounces = 1000000;
#endif
    double worst_point = 0;
    double worst_length = 0;
    for (int start = 0; start < 20; ++start) {
        const double angle = start < 5 ? gen.uniform(1e-3, 2e-2) : gen.uniform(0.05, 1.5);
        const double length = start % 4 == 1 ? 1e6 : start % 4 == 2 ? 1e-6 : 1.0;
        Ray ray = gen.inward(angle, length);
        const double start_length = std::sqrt(squared_length(ray.direction));
        for (int bounce = 0; bounce < bounces; ++bounce) {
            if (geometry::reflect_from_surface(ray, ray) == 0) {
                FAIL() << "start " << start << " broke at bounce " << bounce << ": " << describe(ray);
            }
            worst_point = std::max(worst_point, std::abs(squared_length(ray.origin) - 1));
        }
        worst_length = std::max(worst_length, std::abs(std::sqrt(squared_length(ray.direction)) / start_length - 1));
    }
    std::printf("worst |P|^2 - 1: %.2f * 2^-23; worst relative change of length: %.3g\n",
                worst_point / 0x1p-23, worst_length);
    EXPECT_LE(worst_point, 4 * 0x1p-23);
    EXPECT_LE(worst_length, 1e-2);
}

// The two routines agree, the origin is never found again, and the far point
// of an inward ray goes on inward after the reflection.
TEST(SurfacePaths, RoutinesAgreeAndTheReflectionGoesIn) {
    Generator gen(13);
    for (int i = 0; i < 200000; ++i) {
        const Ray ray = gen.inward(gen.uniform(-1.5, 1.5), std::exp2(gen.uniform(-30, 30)));
        Vec3 point = sentinel.origin;
        const int hit = geometry::intersect_from_surface(ray, point);
        Ray out = sentinel;
        ASSERT_EQ(hit, geometry::reflect_from_surface(ray, out)) << describe(ray);
        ASSERT_PRED_FORMAT2(bits_equal, hit ? point : sentinel.origin, out.origin) << describe(ray);
        if (hit) {
            ASSERT_FALSE(test_support::same_bits(point, ray.origin)) << describe(ray);
            Vec3 next{};
            ASSERT_EQ(1, geometry::intersect_from_surface(out, next)) << describe(out);
        }
    }
}

}  // namespace
