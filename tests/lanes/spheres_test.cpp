// The batch closest_hit and occluded against the one-ray routine on generated
// scenes, over one interval and with each ray over its own: every length of a
// piece from 0 to 19 rays, guards on both sides of every output, and rays with
// NaNs, infinities and zero directions among them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "batch_against_loop.hpp"
#include "float_bits.hpp"
#include "geometry/geometry.hpp"
#include "lanes/each_target.hpp"

namespace {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;

float uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

geometry::Vec3 random_unit(std::mt19937& rng) {
    std::normal_distribution<double> normal;
    const double x = normal(rng), y = normal(rng), z = normal(rng);
    const double n = std::sqrt(x * x + y * y + z * z);
    return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
}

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
    spheres.push_back(spheres[2]);                         // a tie
    spheres.push_back({{0.0F, 0.0F, 0.0F}, -1.0F});        // invalid
    spheres.push_back({{0.0F, -1000.0F, 0.0F}, 1000.0F});  // the ground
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
            values[i % 6] = specials[i % 3];
        }
        if (i % 11 == 5) {
            r.direction = {0.0F, 0.0F, 0.0F};
        }
        out.push_back(r);
    }
    return out;
}

// The array's batch forms: scalar bounds where the batch has one interval,
// else each ray's own.
test_support::BatchForms array_forms(const Sphere* spheres, std::size_t m, bool same) {
    return [spheres, m, same](const Ray* rays, std::size_t n, const float* t_min, const float* t_max,
                              Hit* hits, std::size_t* index, int* found, int* occluded) {
        if (same) {
            const float lo = n > 0 ? t_min[0] : 0.0F, hi = n > 0 ? t_max[0] : 0.0F;
            geometry::closest_hit(rays, n, spheres, m, lo, hi, hits, index, found);
            geometry::occluded(rays, n, spheres, m, lo, hi, occluded);
        } else {
            geometry::closest_hit(rays, n, spheres, m, t_min, t_max, hits, index, found);
            geometry::occluded(rays, n, spheres, m, t_min, t_max, occluded);
        }
    };
}

// The batch forms of rays[0..n) against spheres[0..m), ray by ray against the
// one-ray routine's bits: over (0, inf), then through the per-ray forms, each
// ray over (0, inf) and (-inf, inf) in turn, so that neighbours differ.  The
// edges here are the filters'; the intervals' own edges (a ray's hit at
// either end) are the pieces test's, which tries every interval.  The loop's
// answers are worked out once, when the check is made; expect() holds the
// batch to them on the target in force.
struct OneRayBits {
    std::vector<Sphere> scene;
    test_support::Checked whole, own;

    OneRayBits(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m)
        : scene(spheres, spheres + m),
          whole(test_support::checked(rays, n, 0.0F, std::numeric_limits<float>::infinity(), scene)),
          own(test_support::checked_per_ray(rays, n, scene, false)) {}

    void expect() const {
        ASSERT_NO_FATAL_FAILURE(test_support::expect_batch_is(array_forms(scene.data(), scene.size(), true), whole));
        SCOPED_TRACE("each ray over its own interval");
        ASSERT_NO_FATAL_FAILURE(test_support::expect_batch_is(array_forms(scene.data(), scene.size(), false), own));
    }
};

// Pieces of every length from 0 to 19 rays, so that blocks end anywhere:
// over one interval for the whole piece (scalar bounds), and each ray over
// an interval of its own from intervals_for, neighbours differing.
TEST(Batch, ClosestHitMatchesOneRayInPiecesOfEveryLength) {
    std::mt19937 rng(20261219);
    const std::vector<Sphere> spheres = scene(rng);
    const std::vector<Ray> all = rays(rng, 400);
    const float inf = std::numeric_limits<float>::infinity();
    struct Bounds {
        const char* name;
        bool same;
        std::vector<float> t_min, t_max;
    };
    const std::size_t n_all = all.size();
    std::vector<Bounds> table = {
        {"(0, inf)", true, std::vector<float>(n_all, 0.0F), std::vector<float>(n_all, inf)},
        {"(-2, 6)", true, std::vector<float>(n_all, -2.0F), std::vector<float>(n_all, 6.0F)},
        {"(1, 1)", true, std::vector<float>(n_all, 1.0F), std::vector<float>(n_all, 1.0F)},
        {"each ray's own", false, {}, {}},
    };
    for (std::size_t i = 0; i < n_all; ++i) {
        const auto own = test_support::intervals_for(all[i], spheres);
        table.back().t_min.push_back(own[i % own.size()].first);
        table.back().t_max.push_back(own[i % own.size()].second);
    }
    std::vector<test_support::LoopAnswers> loop;
    for (const Bounds& bounds : table) {
        loop.push_back(test_support::loop_answers(all.data(), n_all, bounds.t_min.data(), bounds.t_max.data(), spheres));
    }
    test_support::for_each_target([&] {
        for (std::size_t b = 0; b < table.size(); ++b) {
            const Bounds& bounds = table[b];
            SCOPED_TRACE(bounds.name);
            const test_support::BatchForms forms = array_forms(spheres.data(), spheres.size(), bounds.same);
            for (std::size_t n = 0; n < 20; ++n) {
                for (std::size_t first = 0; first + n <= n_all; first += 37) {
                    SCOPED_TRACE("rays " + std::to_string(first) + " to " + std::to_string(first + n));
                    ASSERT_NO_FATAL_FAILURE(test_support::expect_batch_is(
                        forms, all.data() + first, n, bounds.t_min.data() + first, bounds.t_max.data() + first,
                        loop[b], first));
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
        const double back = r * std::pow(10.0, uniform(rng, 0.3F, 3));
        const double f2 = back * back + r * r;  // |f|^2 near the edge
        const double edge = line % 2 == 0 ? std::sqrt(r * r + 0x1p-19 * (f2 + r * r)) : r;
        const float length = uniform(rng, 0.5F, 2);
        for (int k = -128; k <= 128; k += 2) {
            const double distance = edge * (1 + k * 0x1p-24);
            rays.push_back({{static_cast<float>(s.center.x + p.x * distance - u.x * back),
                             static_cast<float>(s.center.y + p.y * distance - u.y * back),
                             static_cast<float>(s.center.z + p.z * distance - u.z * back)},
                            {u.x * length, u.y * length, u.z * length}});
        }
    }
    // Each line's rays against its own sphere, and all of them against every sphere.
    std::vector<OneRayBits> checks;
    const std::size_t per_line = rays.size() / spheres.size();
    for (std::size_t line = 0; line <= spheres.size(); ++line) {
        const bool all = line == spheres.size();
        checks.emplace_back(all ? rays.data() : rays.data() + line * per_line, all ? rays.size() : per_line,
                            all ? spheres.data() : &spheres[line], all ? spheres.size() : 1);
    }
    test_support::for_each_target([&] {
        for (std::size_t line = 0; line < checks.size(); ++line) {
            SCOPED_TRACE("line " + std::to_string(line));
            ASSERT_NO_FATAL_FAILURE(checks[line].expect());
        }
    });
}

// Blocks of rays from one origin whose directions fan out near a plane (a
// row of a camera, then tilted out of the plane by growing angles), against
// spheres that one ray of the fan touches within steps of 2^-24 of its
// radius, and against many spheres on both sides of the plane: spheres the
// fan passes over are ones no ray of it finds, and the batch gives the
// one-ray bits.  More than 256 spheres cross the pieces the fan is tested in.
TEST(Batch, FanOfRaysFromOneOrigin) {
    std::mt19937 rng(20261221);
    std::vector<Ray> rays;
    std::vector<Sphere> spheres;
    const double tilts[] = {0.0, 1e-6, 1e-4, 3e-3, 0.05, 0.2, 0.5};
    for (int fan = 0; fan < 28; ++fan) {
        const geometry::Vec3 o{uniform(rng, -20, 20), uniform(rng, -20, 20), uniform(rng, -20, 20)};
        const geometry::Vec3 e1 = random_unit(rng);
        const geometry::Vec3 e2 = perpendicular_unit(rng, e1);
        // The plane's normal, e1 x e2.
        const double nx = double{e1.y} * e2.z - double{e1.z} * e2.y;
        const double ny = double{e1.z} * e2.x - double{e1.x} * e2.z;
        const double nz = double{e1.x} * e2.y - double{e1.y} * e2.x;
        const double tilt = tilts[fan % 7];
        const float width = uniform(rng, 0.01F, 1);
        std::vector<Ray> row;
        for (int i = 0; i < 32; ++i) {
            const double along = (i / 31.0 - 0.5) * width;
            const double lift = i % 5 == 2 ? tilt : 0.0;
            row.push_back({o,
                           {static_cast<float>(e1.x + along * e2.x + lift * nx),
                            static_cast<float>(e1.y + along * e2.y + lift * ny),
                            static_cast<float>(e1.z + along * e2.z + lift * nz)}});
        }
        // Spheres that ray `touching` passes within r (1 + k 2^-24), away from
        // the plane's side it leans to.
        const Ray& touching = row[static_cast<std::size_t>(fan) % 32];
        const geometry::Vec3 u = touching.direction;
        const double length = std::sqrt(double{u.x} * u.x + double{u.y} * u.y + double{u.z} * u.z);
        const geometry::Vec3 away = perpendicular_unit(
            rng,
            {static_cast<float>(u.x / length), static_cast<float>(u.y / length), static_cast<float>(u.z / length)});
        const double r = uniform(rng, 0.01F, 2);
        const double distance = r * std::pow(10.0, uniform(rng, 0.5F, 4));
        for (int k = -6; k <= 6; ++k) {
            const double reach = r * (1 + k * 0x1p-24);
            spheres.push_back({{static_cast<float>(o.x + u.x / length * distance + away.x * reach),
                                static_cast<float>(o.y + u.y / length * distance + away.y * reach),
                                static_cast<float>(o.z + u.z / length * distance + away.z * reach)},
                               static_cast<float>(r)});
        }
        rays.insert(rays.end(), row.begin(), row.end());
    }
    // Spheres all around, most of them off every fan's plane.
    std::vector<Sphere> around;
    for (int i = 0; i < 120; ++i) {
        around.push_back(
            {{uniform(rng, -40, 40), uniform(rng, -40, 40), uniform(rng, -40, 40)}, uniform(rng, 0.1F, 3)});
    }
    // Each touching sphere alone among the spheres around, against its fan.
    std::vector<OneRayBits> checks;
    for (std::size_t j = 0; j < spheres.size(); ++j) {
        std::vector<Sphere> scene = around;
        scene.insert(scene.begin() + static_cast<std::ptrdiff_t>(j % around.size()), spheres[j]);
        checks.emplace_back(rays.data() + j / 13 * 32, 32, scene.data(), scene.size());
    }
    // Every fan against every sphere, past a piece of 256.
    std::vector<Sphere> all = spheres;
    all.insert(all.end(), around.begin(), around.end());
    ASSERT_GT(all.size(), 256U);
    checks.emplace_back(rays.data(), rays.size(), all.data(), all.size());
    test_support::for_each_target([&] {
        for (const OneRayBits& check : checks) {
            check.expect();
        }
    });
}

}  // namespace
