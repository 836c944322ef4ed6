// The batch closest_hit against the one-ray routine on generated scenes: every
// length of a piece from 0 to 19 rays, guards on both sides of every output,
// and rays with NaNs, infinities and zero directions among them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "each_target.hpp"
#include "float_bits.hpp"
#include "geometry/geometry.hpp"

namespace {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;
using test_support::same_bits;
using test_support::sentinel_hit;

// Runs the batch closest_hit and the one-ray routine on the same rays, spheres and t interval, and
// requires equal found flags, sphere indices and hit bits. Rays and spheres are drawn from fixed
// seeds before for_each_target, so its lambda works on the same input at every call. Outputs of
// both routines start from the same filler values, so misses are compared too: a record one
// routine leaves alone must still hold its filler in the other.
constexpr std::size_t guard_index = 54321;
// Neither filler can pass for a result: flags are 0 or 1, and the largest scene here has 60
// spheres.
constexpr int guard_found = -7;

float uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

// Three normal draws have no preferred direction, so scaling them to length 1 spreads the vectors
// evenly over the sphere. Rounding to float comes last.
geometry::Vec3 random_unit(std::mt19937& rng) {
    std::normal_distribution<double> normal;
    const double x = normal(rng), y = normal(rng), z = normal(rng);
    const double n = std::sqrt(x * x + y * y + z * z);
    return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
}

// Removes from a random w its part along u, then normalises. With u = (1, 0, 0) and w = (0.6, 0.8,
// 0), k is 0.6, the rest is (0, 0.8, 0) and the result (0, 1, 0).
geometry::Vec3 perpendicular_unit(std::mt19937& rng, const geometry::Vec3& u) {
    const geometry::Vec3 w = random_unit(rng);
    const double k = double{w.x} * u.x + double{w.y} * u.y + double{w.z} * u.z;
    const double x = w.x - k * u.x, y = w.y - k * u.y, z = w.z - k * u.z;
    const double n = std::sqrt(x * x + y * y + z * z);
    return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
}

std::vector<Sphere> scene(std::mt19937& rng) {
    std::vector<Sphere> spheres;
    for (int i = 0; i < 6; ++i) {
        spheres.push_back({{uniform(rng, -4, 4), uniform(rng, -4, 4), uniform(rng, -4, 4)}, uniform(rng, 0.2F, 2)});
    }
    // Index 6 repeats index 2, so both give the same t and the routines must agree on which index
    // to report.
    spheres.push_back(spheres[2]);                                    // a tie
    spheres.push_back({{0.0F, 0.0F, 0.0F}, -1.0F});                   // invalid
    // The top of this sphere touches y = 0 while origins go down to y = -1, so rays can also start
    // inside it.
    spheres.push_back({{0.0F, -1000.0F, 0.0F}, 1000.0F});             // the ground
    return spheres;
}

std::vector<Ray> rays(std::mt19937& rng, std::size_t n) {
    const float specials[] = {0.0F, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    std::vector<Ray> out;
    for (std::size_t i = 0; i < n; ++i) {
        Ray r{{uniform(rng, -6, 6), uniform(rng, -1, 6), uniform(rng, -6, 6)},
              {uniform(rng, -1, 1), uniform(rng, -1, 1), uniform(rng, -1, 1)}};
        if (i % 7 == 3) {
            float* values = &r.origin.x;
            // As 3 divides 6, a component always gets the same special: x takes 0, y NaN and z
            // infinity. For example i = 10 sets values[4], direction.y, to NaN, and i = 17 sets
            // direction.z to infinity.
            values[i % 6] = specials[i % 3];
        }
        // Comes after the specials and overwrites one put in the direction; one in the origin
        // stays, as at i = 38, where origin.z is infinite and the direction zero.
        if (i % 11 == 5) {
            r.direction = {0.0F, 0.0F, 0.0F};
        }
        out.push_back(r);
    }
    return out;
}

TEST(Batch, ClosestHitMatchesOneRayInPiecesOfEveryLength) {
    std::mt19937 rng(20261219);
    const std::vector<Sphere> spheres = scene(rng);
    const std::vector<Ray> all = rays(rng, 400);
    // In turn: everything ahead of the origin, a range that also admits hits behind it, and a
    // single point where only t = 1 exactly counts.
    const float intervals[][2] = {{0.0F, std::numeric_limits<float>::infinity()}, {-2.0F, 6.0F}, {1.0F, 1.0F}};
    test_support::for_each_target([&] {
        for (const auto& interval : intervals) {
            for (std::size_t n = 0; n < 20; ++n) {
                // The step of 37 is odd, so the special rays move to other positions within a
                // vector from one start to the next. Even n = 19 gets all 11 starts, 0 to 370.
                // With n = 0 the two guards are neighbours and nothing may be written.
                for (std::size_t first = 0; first + n <= all.size(); first += 37) {
                    // One guard record before and after the n outputs.
                    std::vector<Hit> hits(n + 2, sentinel_hit);
                    std::vector<std::size_t> index(n + 2, guard_index);
                    std::vector<int> found(n + 2, guard_found);
                    geometry::closest_hit(all.data() + first, n, spheres.data(), spheres.size(), interval[0],
                                          interval[1], hits.data() + 1, index.data() + 1, found.data() + 1);
                    ASSERT_TRUE(same_bits(sentinel_hit, hits[0]) && same_bits(sentinel_hit, hits[n + 1]));
                    ASSERT_TRUE(index[0] == guard_index && index[n + 1] == guard_index);
                    ASSERT_TRUE(found[0] == guard_found && found[n + 1] == guard_found);
                    for (std::size_t i = 0; i < n; ++i) {
                        Hit hit = sentinel_hit;
                        std::size_t k = guard_index;
                        const int one = geometry::closest_hit(all[first + i], spheres.data(), spheres.size(),
                                                              interval[0], interval[1], hit, k);
                        ASSERT_EQ(one, found[i + 1]) << "ray " << first + i;
                        ASSERT_TRUE(same_bits(hit, hits[i + 1])) << "ray " << first + i << ": "
                                                                  << test_support::describe(hits[i + 1]) << ", expected "
                                                                  << test_support::describe(hit);
                        ASSERT_EQ(k, index[i + 1]) << "ray " << first + i;
                    }
                }
            }
        }
    });
}

// Rays whose lines pass a sphere's centre at distances stepping by 2^-24
// across the certain-miss filter's edge, D^2 = r^2 + 2^-19 (|f|^2 + r^2), and
// across the tangent, D = r, in blocks that mix lanes the filter takes with
// lanes it leaves: the batch still gives the one-ray bits.
TEST(Batch, ClosestHitAtTheFilterEdgeAndAtTheTangent) {
    std::mt19937 rng(20261220);
    std::vector<Sphere> spheres;
    std::vector<Ray> rays;
    for (int line = 0; line < 60; ++line) {
        const Sphere s{{uniform(rng, -10, 10), uniform(rng, -10, 10), uniform(rng, -10, 10)}, uniform(rng, 0.1F, 5)};
        spheres.push_back(s);
        // An oblique line, so that every component of f x d rounds in float.
        const geometry::Vec3 u = random_unit(rng);
        const geometry::Vec3 p = perpendicular_unit(rng, u);
        const double r = s.radius;
        // About 2 to 1000 radii, so the origin is outside the sphere and the closest approach lies
        // ahead of it.
        const double back = r * std::pow(10.0, uniform(rng, 0.3F, 3));
        const double f2 = back * back + r * r;  // |f|^2 near the edge
        // Even lines aim at the filter's edge, odd ones at the tangent. With r = 1 and back = 10,
        // f2 is 101 and the edge about 1.0000973, just outside the sphere.
        const double edge = line % 2 == 0 ? std::sqrt(r * r + 0x1p-19 * (f2 + r * r)) : r;
        const float length = uniform(rng, 0.5F, 2);
        // 129 rays per line, spaced 2^-23 of edge apart and reaching 2^-17 of it to either side.
        for (int k = -128; k <= 128; k += 2) {
            const double distance = edge * (1 + k * 0x1p-24);
            // Starts at the point nearest the centre, center + p * distance, and goes back along
            // u. The direction is not of unit length, so that point is reached near t = back /
            // length.
            rays.push_back({{static_cast<float>(s.center.x + p.x * distance - u.x * back),
                             static_cast<float>(s.center.y + p.y * distance - u.y * back),
                             static_cast<float>(s.center.z + p.z * distance - u.z * back)},
                            {u.x * length, u.y * length, u.z * length}});
        }
    }
    test_support::for_each_target([&] {
        // Each line's rays against its own sphere, and all of them against every sphere.
        const std::size_t per_line = rays.size() / spheres.size();
        for (std::size_t line = 0; line <= spheres.size(); ++line) {
            const bool all = line == spheres.size();
            const Sphere* scene = all ? spheres.data() : &spheres[line];
            const std::size_t m = all ? spheres.size() : 1;
            const Ray* first = all ? rays.data() : rays.data() + line * per_line;
            const std::size_t n = all ? rays.size() : per_line;
            std::vector<Hit> hits(n, sentinel_hit);
            std::vector<std::size_t> index(n, guard_index);
            std::vector<int> found(n, guard_found);
            geometry::closest_hit(first, n, scene, m, 0.0F, std::numeric_limits<float>::infinity(), hits.data(),
                                  index.data(), found.data());
            for (std::size_t i = 0; i < n; ++i) {
                Hit hit = sentinel_hit;
                std::size_t k = guard_index;
                const int one = geometry::closest_hit(first[i], scene, m, 0.0F, std::numeric_limits<float>::infinity(),
                                                      hit, k);
                ASSERT_TRUE(one == found[i] && same_bits(hit, hits[i]) && k == index[i])
                    << "line " << line << ", ray " << test_support::describe(first[i]) << ": "
                    << test_support::describe(hits[i]) << ", expected " << test_support::describe(hit);
            }
        }
    });
}

}  // namespace
