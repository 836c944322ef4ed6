// Spheres anywhere: a table of hand-checked cases, closest_hit's choice among
// spheres, and the rays reflect_at sends on: off the outside they never find
// the sphere they leave, and inside one they bounce without end.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "float_bits.hpp"
#include "geometry/geometry.hpp"

namespace {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;
using geometry::Vec3;
using test_support::bits_equal;
using test_support::describe;
using test_support::from_bits;
using test_support::sentinel_hit;

// As t_max this leaves the interval open-ended, so a hit at any finite t above t_min counts. As a
// coordinate, radius or direction it makes one of the invalid inputs that must give 0.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// One row of the table: the arguments of intersect_sphere, then what it must return and write.
struct Case {
    const char* name;
    Ray ray;
    Sphere sphere;
    float t_min, t_max;
    // The expected return value. With 0 the hit below is ignored and the output must keep the
    // sentinel it was filled with, so such rows leave the hit as {}.
    int found;
    Hit hit;  // where found is 1
};

// The ray starts at z = -5 and runs towards +z with unit speed, so it enters the unit sphere at z
// = -1 (t = 4) and leaves at z = 1 (t = 6). The interval rows below are built around these two
// roots.
const Sphere unit{{0.0F, 0.0F, 0.0F}, 1.0F};
const Ray head_on{{0.0F, 0.0F, -5.0F}, {0.0F, 0.0F, 1.0F}};
const Hit near_pole{4.0F, {0.0F, 0.0F, -1.0F}, {0.0F, 0.0F, -1.0F}};
// The normal points away from the centre here too, although the ray meets this pole from inside:
// normals are outward, never turned towards the ray.
const Hit far_pole{6.0F, {0.0F, 0.0F, 1.0F}, {0.0F, 0.0F, 1.0F}};

// The numbers are picked so that each result is exact in float and can be compared bit for bit. In
// off_centre the ray starts at z = -5 and the sphere of radius 2 begins at z = -2, so t = 3; in
// long_direction the direction has length 2, so the 4 units to the pole take t = 2.
const Case cases[] = {
    {"head_on", head_on, unit, 0.0F, inf, 1, near_pole},
    {"off_centre", {{10.0F, 0.0F, -5.0F}, {0.0F, 0.0F, 1.0F}}, {{10.0F, 0.0F, 0.0F}, 2.0F}, 0.0F, inf, 1,
     {3.0F, {10.0F, 0.0F, -2.0F}, {0.0F, 0.0F, -1.0F}}},
    {"from_the_centre", {{1.0F, 2.0F, 3.0F}, {1.0F, 0.0F, 0.0F}}, {{1.0F, 2.0F, 3.0F}, 2.0F}, 0.0F, inf, 1,
     {2.0F, {3.0F, 2.0F, 3.0F}, {1.0F, 0.0F, 0.0F}}},
    {"long_direction", {{0.0F, 0.0F, -5.0F}, {0.0F, 0.0F, 2.0F}}, unit, 0.0F, inf, 1,
     {2.0F, {0.0F, 0.0F, -1.0F}, {0.0F, 0.0F, -1.0F}}},
    {"tangent", {{0.0F, 1.0F, -5.0F}, {0.0F, 0.0F, 1.0F}}, unit, 0.0F, inf, 1,
     {5.0F, {0.0F, 1.0F, 0.0F}, {0.0F, 1.0F, 0.0F}}},
    {"ground_sphere", {{0.0F, 1.0F, 0.0F}, {0.0F, -1.0F, 0.0F}}, {{0.0F, -1000.0F, 0.0F}, 1000.0F}, 0.0F, inf, 1,
     {1.0F, {0.0F, 0.0F, 0.0F}, {0.0F, 1.0F, 0.0F}}},
    // The interval is open and tested on the double t.
    {"t_max_at_the_hit", head_on, unit, 0.0F, 4.0F, 0, {}},
    {"t_min_at_the_hit_takes_the_far_root", head_on, unit, 4.0F, inf, 1, far_pole},
    {"interval_between_the_roots", head_on, unit, 4.5F, 5.5F, 0, {}},
    {"behind_the_origin", {{0.0F, 0.0F, 5.0F}, {0.0F, 0.0F, 1.0F}}, unit, 0.0F, inf, 0, {}},
    {"behind_with_an_open_interval",
     {{0.0F, 0.0F, 5.0F}, {0.0F, 0.0F, 1.0F}},
     unit,
     -inf,
     inf,
     1,
     {-6.0F, {0.0F, 0.0F, -1.0F}, {0.0F, 0.0F, -1.0F}}},
    // t = 4 * 2^149 rounds to infinity; the point is still exact.
    {"t_past_float", {{0.0F, 0.0F, -5.0F}, {0.0F, 0.0F, from_bits(1)}}, unit, 0.0F, inf, 1,
     {inf, {0.0F, 0.0F, -1.0F}, {0.0F, 0.0F, -1.0F}}},
    {"miss", {{0.0F, 2.0F, -5.0F}, {0.0F, 0.0F, 1.0F}}, unit, 0.0F, inf, 0, {}},
    // Nothing to intersect: 0 and the hit untouched.
    {"zero_direction", {{0.0F, 0.0F, -5.0F}, {0.0F, 0.0F, 0.0F}}, unit, 0.0F, inf, 0, {}},
    {"radius_zero", {{0.0F, 0.0F, -5.0F}, {0.0F, 0.0F, 1.0F}}, {{0.0F, 0.0F, 0.0F}, 0.0F}, 0.0F, inf, 0, {}},
    {"negative_radius", head_on, {{0.0F, 0.0F, 0.0F}, -1.0F}, 0.0F, inf, 0, {}},
    {"nan_radius", head_on, {{0.0F, 0.0F, 0.0F}, nan}, 0.0F, inf, 0, {}},
    {"infinite_radius", head_on, {{0.0F, 0.0F, 0.0F}, inf}, 0.0F, inf, 0, {}},
    {"infinite_centre", head_on, {{0.0F, inf, 0.0F}, 1.0F}, 0.0F, inf, 0, {}},
    {"nan_origin", {{nan, 0.0F, -5.0F}, {0.0F, 0.0F, 1.0F}}, unit, 0.0F, inf, 0, {}},
    {"infinite_direction", {{0.0F, 0.0F, -5.0F}, {0.0F, 0.0F, inf}}, unit, 0.0F, inf, 0, {}},
    {"empty_interval", head_on, unit, 3.0F, 3.0F, 0, {}},
    {"reversed_interval", head_on, unit, 10.0F, 0.0F, 0, {}},
    {"nan_t_min", head_on, unit, nan, inf, 0, {}},
    {"nan_t_max", head_on, unit, 0.0F, nan, 0, {}},
};

TEST(Spheres, TableOfCases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that a write on a miss shows up as a changed bit pattern.
        Hit hit = sentinel_hit;
        EXPECT_EQ(c.found, geometry::intersect_sphere(c.ray, c.sphere, c.t_min, c.t_max, hit));
        EXPECT_PRED_FORMAT2(bits_equal, c.found == 1 ? c.hit : sentinel_hit, hit);
        // One sphere through closest_hit gives the same.
        Hit closest = sentinel_hit;
        // 7 is no index into a single sphere: finding 0 afterwards proves a write, and finding 7
        // proves that a miss left the index alone.
        std::size_t index = 7;
        EXPECT_EQ(c.found, geometry::closest_hit(c.ray, &c.sphere, 1, c.t_min, c.t_max, closest, index));
        EXPECT_PRED_FORMAT2(bits_equal, hit, closest);
        EXPECT_EQ(c.found == 1 ? 0U : 7U, index);
    }
}

// Runs head_on through small scenes and checks which sphere wins. The unit sphere has its roots at
// 4 and 6 and far at 14 and 16, so a t_min of 7 rules out both roots of the unit sphere and far
// must win even though it comes second. In the tie the two equal spheres are 1 and 2, and 1 is
// expected.
TEST(Spheres, ClosestHitTakesTheNearestAndTheLowestIndexOnATie) {
    const Sphere far{{0.0F, 0.0F, 10.0F}, 1.0F};
    const Sphere invalid{{0.0F, 0.0F, 0.0F}, -1.0F};
    struct Scene {
        const char* name;
        std::vector<Sphere> spheres;
        float t_min;
        int found;
        std::size_t index;
    } scenes[] = {
        {"nearest_second", {far, unit}, 0.0F, 1, 1},
        {"nearest_first", {unit, far}, 0.0F, 1, 0},
        {"tie", {far, unit, unit}, 0.0F, 1, 1},
        {"invalid_skipped", {invalid, far}, 0.0F, 1, 1},
        {"interval_past_the_first", {unit, far}, 7.0F, 1, 1},
        {"no_spheres", {}, 0.0F, 0, 9},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        Hit hit = sentinel_hit;
        // 9 lies beyond the end of every scene here, so the empty scene can expect it back as the
        // sign that nothing was written.
        std::size_t index = 9;
        EXPECT_EQ(s.found, geometry::closest_hit(head_on, s.spheres.data(), s.spheres.size(), s.t_min, inf, hit,
                                                 index));
        EXPECT_EQ(s.index, index);
        // Whatever sphere wins, the hit must be the one intersect_sphere gives for it alone, so
        // the search may not round differently from the single test.
        if (s.found == 1) {
            Hit alone = sentinel_hit;
            ASSERT_EQ(1, geometry::intersect_sphere(head_on, s.spheres[index], s.t_min, inf, alone));
            EXPECT_PRED_FORMAT2(bits_equal, alone, hit);
        }
    }
}

TEST(Spheres, ReflectAtMirrorsAndMovesTheOriginOffTheSurface) {
    Ray out = test_support::sentinel;
    geometry::reflect_at(head_on, near_pole, out);
    // Straight back, from 2^-21 outside the pole.
    EXPECT_PRED_FORMAT2(bits_equal, (Ray{{0.0F, 0.0F, -1.0F - 0x1p-21F}, {0.0F, 0.0F, -1.0F}}), out);
    // From inside, the origin moves in.
    const Ray from_centre{{0.0F, 0.0F, 0.0F}, {0.0F, 0.0F, 2.0F}};
    // The direction has length 2, so the hit is at t = 0.5 on the far pole; the reflected
    // direction below keeps that length.
    Hit hit = sentinel_hit;
    ASSERT_EQ(1, geometry::intersect_sphere(from_centre, unit, 0.0F, inf, hit));
    geometry::reflect_at(from_centre, hit, out);
    EXPECT_PRED_FORMAT2(bits_equal, (Ray{{0.0F, 0.0F, 1.0F - 0x1p-21F}, {0.0F, 0.0F, -2.0F}}), out);
}

// Step: rays that reflect off a sphere's outside, and a random sphere for them.
struct Setting {
    Sphere sphere;
    Ray ray;
};

// Three independent normal deviates have no preferred direction, so scaling them to length 1 gives
// points spread evenly over the sphere. Very short triples are drawn again, as dividing by a
// length near zero would magnify rounding.
Vec3 random_unit(std::mt19937& rng) {
    std::normal_distribution<double> normal;
    for (;;) {
        const double x = normal(rng), y = normal(rng), z = normal(rng);
        const double n = std::sqrt(x * x + y * y + z * z);
        if (n > 1e-3) {
            return Vec3{static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
        }
    }
}

double uniform(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// Radii from 0.01 to 1,000, centres up to 1,000 radii from the origin: the
// float grid there is fine enough to place an origin outside the sphere.
Sphere random_sphere(std::mt19937& rng) {
    // Both exponents are uniform, so every decade of radius and of distance gets an equal share
    // instead of the largest one dominating. An exponent of 0 gives a radius of 1, with the centre
    // then between 0.1 and 1,000 from the origin.
    const Vec3 u = random_unit(rng);
    const double r = std::pow(10.0, uniform(rng, -2, 3));
    const double distance = r * std::pow(10.0, uniform(rng, -1, 3));
    return Sphere{{static_cast<float>(u.x * distance), static_cast<float>(u.y * distance),
                   static_cast<float>(u.z * distance)},
                  static_cast<float>(r)};
}

// The point at distance s from c in the unit direction u. With s a double the sum is formed in
// double, and each coordinate is rounded to float once.
Vec3 along(const Vec3& c, const Vec3& u, double s) {
    return Vec3{static_cast<float>(c.x + u.x * s), static_cast<float>(c.y + u.y * s), static_cast<float>(c.z + u.z * s)};
}

// kind 0: camera rays; 1: random directions from close by; 2: grazing, 10^-7 to
// 10^-1 rad from the tangent plane where they meet the sphere.
Setting outside_ray(std::mt19937& rng, int kind) {
    // The result need not hit: kind 0 aims at points up to 1.2 radii from the centre, and kind 1
    // may look away from the sphere. The caller has to test for a hit and draw again.
    const Sphere s = random_sphere(rng);
    const double r = s.radius;
    if (kind == 0) {
        const Vec3 eye = along(s.center, random_unit(rng), r * uniform(rng, 1.5, 20));
        const Vec3 aim = along(s.center, random_unit(rng), r * uniform(rng, 0, 1.2));
        return {s, {eye, {aim.x - eye.x, aim.y - eye.y, aim.z - eye.z}}};
    }
    if (kind == 1) {
        return {s, {along(s.center, random_unit(rng), r * uniform(rng, 1.001, 2)), random_unit(rng)}};
    }
    // n is the outward normal where the grazing ray shall meet the sphere. Taking from w its
    // component along n leaves a tangent direction, which is then scaled to length 1. This is done
    // in double because the smallest angle, 10^-7, is about the spacing of floats just above 1.
    const Vec3 n = random_unit(rng);
    Vec3 w = random_unit(rng);
    const double k = double{w.x} * n.x + double{w.y} * n.y + double{w.z} * n.z;
    const double tx = w.x - k * n.x, ty = w.y - k * n.y, tz = w.z - k * n.z;
    const double tl = std::sqrt(tx * tx + ty * ty + tz * tz);
    const double angle = std::pow(10.0, uniform(rng, -7, -1));
    // Tilts the tangent into the sphere by the angle: the minus sign on n makes the ray arrive
    // from outside.
    const double ux = tx / tl * std::cos(angle) - n.x * std::sin(angle);
    const double uy = ty / tl * std::cos(angle) - n.y * std::sin(angle);
    const double uz = tz / tl * std::cos(angle) - n.z * std::sin(angle);
    // Going back at least one radius along a nearly tangent line puts the origin at least about
    // 1.41 radii from the centre (the root of r^2 + r^2).
    const double back = r * uniform(rng, 1, 10);  // the origin well outside
    const Vec3 o{static_cast<float>(s.center.x + n.x * r - ux * back),
                 static_cast<float>(s.center.y + n.y * r - uy * back),
                 static_cast<float>(s.center.z + n.z * r - uz * back)};
    return {s, {o, {static_cast<float>(ux), static_cast<float>(uy), static_cast<float>(uz)}}};
}

// A million reflected rays, a third of each kind; a quarter of them on
// emulated targets (RAYSPHERE_EMULATED).
#if RAYSPHERE_EMULATED
constexpr int reflected_rays = 250000;
#else
constexpr int reflected_rays = 1000000;
#endif

// Intersects again with t_min at 0, so no margin in t hides a self-hit: only the origin that
// reflect_at moved off the surface can prevent one.
TEST(Spheres, ReflectedRaysNeverFindTheSphereTheyLeave) {
    std::mt19937 rng(20261217);
    int self_hits = 0;
    for (int reflected = 0; reflected < reflected_rays;) {
        // The kind follows the count of reflected rays, not of attempts. A miss is redrawn with
        // the same kind, so the kinds stay at a third each however often one of them misses.
        const Setting s = outside_ray(rng, reflected % 3);
        Hit hit{};
        if (geometry::intersect_sphere(s.ray, s.sphere, 0.0F, inf, hit) == 0) {
            continue;
        }
        ++reflected;
        Ray out{};
        geometry::reflect_at(s.ray, hit, out);
        Hit again = sentinel_hit;
        // The counter moves only when the sphere is found again. The first five are described in
        // full; the total is checked after the loop.
        if (geometry::intersect_sphere(out, s.sphere, 0.0F, inf, again) == 1 && ++self_hits <= 5) {
            ADD_FAILURE() << "ray " << describe(s.ray) << " off sphere " << describe(s.sphere.center) << " r "
                          << describe(s.sphere.radius) << " reflected as " << describe(out) << " finds it again at "
                          << describe(again);
        }
    }
    EXPECT_EQ(0, self_hits);
}

// Follows 20 chains of 100,000 bounces, each ray being the reflection of the one before. An origin
// placed outside the sphere, or an error that grew from bounce to bounce, would end a chain or
// carry its points off the surface.
TEST(Spheres, BouncesInsideASphereNeverEnd) {
    std::mt19937 rng(20261218);
    for (int chain = 0; chain < 20; ++chain) {
        const Sphere s = random_sphere(rng);
        // At most 0.99 radii from the centre, so the chain starts inside with room for rounding.
        Ray ray{along(s.center, random_unit(rng), s.radius * uniform(rng, 0, 0.99)), random_unit(rng)};
        // The largest centre coordinate sets how coarse the float grid is around the sphere, and
        // so how far a rounded point may lie from the true surface. With a radius of 1 and a scale
        // of 1,000 the bound below is 1,001 * 2^-22, about 0.00024.
        const float scale = std::fmax(std::fabs(s.center.x), std::fmax(std::fabs(s.center.y), std::fabs(s.center.z)));
        for (int bounce = 0; bounce < 100000; ++bounce) {
            Hit hit{};
            // Assertions rather than expectations: once a bounce fails, hit is no basis for the
            // next ray, so the test stops there.
            ASSERT_EQ(1, geometry::intersect_sphere(ray, s, 0.0F, inf, hit))
                << "chain " << chain << " breaks at bounce " << bounce << ": " << describe(ray) << " in sphere "
                << describe(s.center) << " r " << describe(s.radius);
            // Each point is a fresh intersection: it stays on the sphere.
            const double dx = double{hit.point.x} - s.center.x, dy = double{hit.point.y} - s.center.y,
                         dz = double{hit.point.z} - s.center.z;
            ASSERT_LE(std::fabs(std::sqrt(dx * dx + dy * dy + dz * dz) - s.radius),
                      0x1p-22 * std::fmax(scale + s.radius, s.radius))
                << "chain " << chain << ", bounce " << bounce << ": " << describe(hit.point);
            // The same ray is input and output, so reflect_at must also work in place. Nothing
            // here rescales the direction between bounces.
            geometry::reflect_at(ray, hit, ray);
        }
    }
}

}  // namespace
