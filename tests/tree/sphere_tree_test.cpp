// The tree against the loop: closest_hit over a SphereTree gives the bits
// closest_hit over the array gives, for one ray and for many (over one
// interval or each over its own), and occluded is 1 exactly where a hit is
// found, on every target.  One property, checked
// over a table of scenes made to break trees (docs/sphere-tree.md names the
// edges), over random scenes and over small trees on both sides of the
// crossover to the array's batch; then update() against a tree built afresh,
// and the errors: a null array of spheres, a moved-from tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "batch_against_loop.hpp"
#include "float_bits.hpp"
#include "geometry/geometry.hpp"
#include "geometry/tree/access.hpp"
#include "geometry/tree/probes.hpp"
#include "geometry/tree/ray_order.hpp"
#include "geometry/tree/tree_data.hpp"
#include "lanes/each_target.hpp"

namespace {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;
using geometry::SphereTree;
using geometry::Vec3;
using test_support::describe;
using test_support::same_bits;
using test_support::sentinel_hit;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
using test_support::guard_found;
using test_support::guard_index;

// Emulated targets run a smaller table (RAYSPHERE_EMULATED).
#if RAYSPHERE_EMULATED
constexpr std::size_t copies_of_one = 1000;
constexpr int random_scenes = 4;
constexpr std::size_t rays_per_scene = 6;
#else
constexpr std::size_t copies_of_one = 100000;
constexpr int random_scenes = 24;
constexpr std::size_t rays_per_scene = 12;
#endif

// The forms over the tree: scalar bounds where the batch has one interval,
// else each ray's own.
test_support::BatchForms tree_forms(const SphereTree& tree, bool same) {
    return [&tree, same](const Ray* rays, std::size_t n, const float* t_min, const float* t_max, Hit* hits,
                         std::size_t* index, int* found, int* blocked) {
        if (same) {
            const float lo = n > 0 ? t_min[0] : 0.0F, hi = n > 0 ? t_max[0] : 0.0F;
            geometry::closest_hit(rays, n, tree, lo, hi, hits, index, found);
            geometry::occluded(rays, n, tree, lo, hi, blocked);
        } else {
            geometry::closest_hit(rays, n, tree, t_min, t_max, hits, index, found);
            geometry::occluded(rays, n, tree, t_min, t_max, blocked);
        }
    };
}

// Every answer of `tree` by its bits against the loop's, worked out once and
// held against every target: each ray of `pairs` over its own interval, one
// ray at a time and as one batch, and the batches of `one_interval`, each
// over one interval.
void expect_tree_answers(const SphereTree& tree, const test_support::Checked& pairs,
                         const std::vector<test_support::Checked>& one_interval = {}) {
    test_support::for_each_target([&] {
        for (std::size_t i = 0; i < pairs.rays.size(); ++i) {
            const Ray& ray = pairs.rays[i];
            const float t_min = pairs.t_min[i], t_max = pairs.t_max[i];
            const int loop = pairs.loop.found[i];
            const Hit& expected = pairs.loop.hits[i];
            const std::size_t expected_index = pairs.loop.index[i];
            Hit hit = sentinel_hit;
            std::size_t index = guard_index;
            const int found = geometry::closest_hit(ray, tree, t_min, t_max, hit, index);
            ASSERT_TRUE(found == loop && same_bits(expected, hit) && index == expected_index)
                << describe(ray) << " over (" << t_min << ", " << t_max << "): tree " << found << " index "
                << index << " " << describe(hit) << "; loop " << loop << " index " << expected_index << " "
                << describe(expected);
            ASSERT_EQ(geometry::occluded(ray, tree, t_min, t_max), loop)
                << "occluded, " << describe(ray) << " over (" << t_min << ", " << t_max << ")";
        }
        // Step: the batches, the rays over one interval, then every pair
        // above, each ray over its own.
        for (const test_support::Checked& c : one_interval) {
            SCOPED_TRACE("batch over one interval");
            ASSERT_NO_FATAL_FAILURE(test_support::expect_batch_is(tree_forms(tree, true), c));
        }
        SCOPED_TRACE("batch, each ray over its own interval");
        ASSERT_NO_FATAL_FAILURE(test_support::expect_batch_is(tree_forms(tree, false), pairs));
    });
}

// One scene, its rays and intervals: every ray with each of its intervals,
// one after another; and the rays over one interval each.
void expect_tree_is_loop(const SphereTree& tree, const std::vector<Sphere>& spheres,
                         const std::vector<Ray>& rays, bool all = true) {
    ASSERT_EQ(tree.size(), spheres.size());
    const test_support::Checked pairs = test_support::checked_per_ray(rays.data(), rays.size(), spheres, all);
    std::vector<test_support::Checked> one_interval;
    for (const auto& [t_min, t_max] : {std::pair<float, float>{0.0F, inf}, {-inf, inf}, {1.0F, 1.0F}}) {
        one_interval.push_back(test_support::checked(rays.data(), rays.size(), t_min, t_max, spheres));
    }
    expect_tree_answers(tree, pairs, one_interval);
}

// The same for a tree built from the scene.
void expect_tree_is_loop(const std::vector<Sphere>& spheres, const std::vector<Ray>& rays, bool all = true) {
    const SphereTree tree(spheres.data(), spheres.size());
    expect_tree_is_loop(tree, spheres, rays, all);
}

Vec3 scaled(const Vec3& v, float k) { return {v.x * k, v.y * k, v.z * k}; }

// The rays every scene of the table is tried with: through each sphere's
// centre along the axes (either sign, and -0 in the other components), along
// its surface touching the box's faces and corners, from its poles outward
// and inward; rays with NaN, infinities and zero or tiny directions; random
// rays across the scene.
std::vector<Ray> rays_for(const std::vector<Sphere>& spheres, std::mt19937& rng, std::size_t most_spheres) {
    std::vector<Ray> rays;
    const Vec3 axes[] = {{1, 0, 0}, {-1, -0.0F, 0}, {0, 1, -0.0F}, {0, -1, 0}, {-0.0F, 0, 1}, {0, 0, -1}};
    std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
    for (std::size_t j = 0; j < spheres.size() && j < most_spheres; ++j) {
        const Sphere& s = spheres[j * (spheres.size() / std::min(spheres.size(), most_spheres))];
        const Vec3 c = s.center;
        const float r = s.radius;
        const float back = 3.0F * r + 1.0F;
        for (const Vec3& a : axes) {
            // Through the centre from outside, and from the pole outward and inward.
            rays.push_back({{c.x - a.x * back, c.y - a.y * back, c.z - a.z * back}, a});
            rays.push_back({{c.x + a.x * r, c.y + a.y * r, c.z + a.z * r}, a});
            rays.push_back({{c.x + a.x * r, c.y + a.y * r, c.z + a.z * r}, scaled(a, -1.0F)});
        }
        // Along a face of the box, touching the sphere at the pole: the
        // origin's x is the pole's and the direction's x is zero.
        rays.push_back({{c.x + r, c.y - back, c.z}, {0.0F, 1.0F, 0.0F}});
        rays.push_back({{c.x - r, c.y, c.z + back}, {-0.0F, 0.0F, -2.0F}});
        // Through a corner of the box, and the corner's diagonal to the centre.
        rays.push_back({{c.x + r, c.y + r, c.z - back}, {0.0F, 0.0F, 1.0F}});
        rays.push_back({{c.x + r + back, c.y + r + back, c.z + r + back}, {-1.0F, -1.0F, -1.0F}});
        rays.push_back({{c.x - r, c.y - r, c.z - r}, {-1.0F, -1.0F, -1.0F}});
        // A tiny direction and a huge one through the centre.
        rays.push_back({{c.x - back, c.y, c.z}, {1e-30F, 0.0F, 1e-38F}});
        rays.push_back({{c.x - back, c.y, c.z}, {1e30F, 1e-45F, 0.0F}});
        // Random directions from the surface, as bounces leave it.
        for (int k = 0; k < 2; ++k) {
            rays.push_back({{c.x + r * 0.6F, c.y - r * 0.8F, c.z}, {unit(rng), unit(rng), unit(rng)}});
        }
    }
    // Rays no sphere can be hit by, and random rays.
    rays.push_back({{nan, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F}});
    rays.push_back({{0.0F, 0.0F, 0.0F}, {0.0F, -0.0F, 0.0F}});
    rays.push_back({{0.0F, inf, 0.0F}, {1.0F, 0.0F, 0.0F}});
    rays.push_back({{0.0F, 0.0F, 0.0F}, {1.0F, nan, 0.0F}});
    for (int k = 0; k < 24; ++k) {
        rays.push_back({{unit(rng) * 20, unit(rng) * 20, unit(rng) * 20}, {unit(rng), unit(rng), unit(rng)}});
    }
    return rays;
}

struct SceneCase {
    const char* name;
    std::function<std::vector<Sphere>(std::mt19937&)> make;
};

std::vector<Sphere> random_spheres(std::mt19937& rng, std::size_t m, float extent, float least, float most) {
    std::uniform_real_distribution<float> place(-extent, extent);
    std::uniform_real_distribution<float> size(least, most);
    std::vector<Sphere> spheres;
    for (std::size_t i = 0; i < m; ++i) {
        spheres.push_back({{place(rng), place(rng), place(rng)}, size(rng)});
    }
    return spheres;
}

const SceneCase scenes[] = {
    {"none", [](std::mt19937&) { return std::vector<Sphere>{}; }},
    {"one", [](std::mt19937&) { return std::vector<Sphere>{{{1.0F, 2.0F, 3.0F}, 0.5F}}; }},
    {"one centre, many radii",
     [](std::mt19937&) {
         std::vector<Sphere> s;
         for (int i = 0; i < 300; ++i) {
             s.push_back({{0.5F, -0.25F, 3.0F}, 0.01F * static_cast<float>(300 - i % 17 - i)});
         }
         return s;
     }},
    {"copies of one sphere",
     [](std::mt19937&) { return std::vector<Sphere>(copies_of_one / 100, Sphere{{0.1F, 0.2F, 5.0F}, 1.0F}); }},
    {"spheres in a line",
     [](std::mt19937&) {
         std::vector<Sphere> s;
         for (int i = 0; i < 2000; ++i) {
             s.push_back({{static_cast<float>(i) * 0.75F, 0.0F, 0.0F}, 0.5F + 0.25F * static_cast<float>(i % 3)});
         }
         return s;
     }},
    {"touching grid with copies far apart",
     [](std::mt19937&) {
         std::vector<Sphere> s;
         for (int i = 0; i < 20; ++i) {
             for (int j = 0; j < 20; ++j) {
                 s.push_back({{static_cast<float>(i), static_cast<float>(j), 0.0F}, 0.5F});
             }
         }
         const std::size_t half = s.size();
         for (std::size_t k = 0; k < half; k += 7) {
             s.push_back(s[k]);  // ties: the same sphere again, in another leaf
         }
         return s;
     }},
    {"spheres the loop cannot hit among others",
     [](std::mt19937& rng) {
         std::vector<Sphere> s = random_spheres(rng, 200, 10, 0.1F, 2);
         const Sphere bad[] = {{{nan, 0, 0}, 1}, {{0, 0, 0}, nan},   {{0, inf, 0}, 1}, {{0, 0, 0}, inf},
                               {{0, 0, 0}, 0},   {{0, 0, 0}, -0.0F}, {{1, 1, 1}, -2}};
         for (std::size_t k = 0; k < s.size(); k += 13) {
             s[k] = bad[k % 7];
         }
         return s;
     }},
    {"tiny and huge",
     [](std::mt19937& rng) {
         std::vector<Sphere> s = random_spheres(rng, 100, 1e5F, 1e-30F, 1e-20F);
         s.push_back({{0, 0, 0}, 1e30F});
         s.push_back({{3e38F, 0, 0}, 1e38F});
         s.push_back({{0, -1e5F, 0}, 1e-40F});
         return s;
     }},
    {"ground and small spheres",
     [](std::mt19937& rng) {
         std::vector<Sphere> s = random_spheres(rng, 3000, 30, 0.05F, 0.3F);
         s.push_back({{0, -1000, 0}, 1000});
         return s;
     }},
};

TEST(Tree, ClosestHitIsTheLoopsOnScenesThatBreakTrees) {
    for (const SceneCase& scene : scenes) {
        SCOPED_TRACE(scene.name);
        std::mt19937 rng(20261216);
        const std::vector<Sphere> spheres = scene.make(rng);
        ASSERT_NO_FATAL_FAILURE(expect_tree_is_loop(spheres, rays_for(spheres, rng, rays_per_scene)));
    }
}

// Shapes that break builders (no split where every centre is one point;
// depth where spheres line up), at sizes where a recursion or a fixed stack
// would overflow: a few rays each, the rest is the table's.
TEST(Tree, DegenerateScenesOfManySpheres) {
    std::vector<Sphere> copies(copies_of_one, Sphere{{0.1F, 0.2F, 5.0F}, 1.0F});
    copies[copies_of_one / 2].radius = 1.0001F;  // one tie fewer: the whole tree is still searched
    std::vector<Sphere> one_centre;
    std::vector<Sphere> line;
    std::vector<Sphere> doubling;  // each sphere twice as far and as large as the last
    for (std::size_t i = 0; i < copies_of_one; ++i) {
        const auto k = static_cast<float>(i);
        one_centre.push_back({{-3.0F, 1.0F, 2.0F}, 1.0F + k * 1e-3F});
        line.push_back({{k, 0.0F, 0.0F}, 0.5F});
    }
    for (int i = 0; i < 120; ++i) {
        doubling.push_back({{std::ldexp(1.0F, i), 0.0F, 0.0F}, std::ldexp(0.25F, i)});
    }
    for (const auto* spheres : {&copies, &one_centre, &line, &doubling}) {
        std::mt19937 rng(7);
        std::vector<Ray> rays = rays_for(*spheres, rng, 1);
        rays.resize(6);
        rays.push_back({{-10.0F, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F}});
        rays.push_back({{-10.0F, 0.25F, 0.0F}, {1.0F, 0.0F, -0.0F}});
        ASSERT_NO_FATAL_FAILURE(expect_tree_is_loop(*spheres, rays, false));
    }
}

TEST(Tree, ClosestHitIsTheLoopsOnRandomScenes) {
    std::mt19937 rng(20261217);
    for (int k = 0; k < random_scenes; ++k) {
        const std::size_t m = std::size_t{1} << (k % 11);
        const std::vector<Sphere> spheres = random_spheres(rng, m, 10.0F, 0.01F, k % 2 == 0 ? 0.5F : 5.0F);
        SCOPED_TRACE("random scene " + std::to_string(k) + " of " + std::to_string(m));
        ASSERT_NO_FATAL_FAILURE(expect_tree_is_loop(spheres, rays_for(spheres, rng, rays_per_scene / 2)));
    }
}

// Rays that travel together go down the tree as one group: fans from one
// origin outside the scene, inside a sphere and on one; a fan whose x
// components run through -0 and +0 (no group across the sign); rays the
// loop cannot trace inside a fan; parallel rays from a grid of origins; a
// batch that is no multiple of a block.  Each ray is also tried over the
// intervals that end at its own hit beside rays that keep theirs
// (expect_tree_is_loop), so a group holds rays of different intervals.
// Each ray again with its direction 2^-64 as long (exactly): below the float
// node test's range, so that these groups take the double test.
void add_tiny_copies(std::vector<Ray>& rays) {
    const std::size_t n = rays.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Ray ray = rays[i];
        rays.push_back({ray.origin, scaled(ray.direction, 0x1p-64F)});
    }
}

TEST(Tree, RaysThatTravelTogetherAreTheLoops) {
    std::mt19937 rng(20261219);
    std::vector<Sphere> spheres = random_spheres(rng, 400, 6, 0.1F, 0.8F);
    for (int k = 0; k < 5; ++k) {
        spheres.push_back({{0.25F, -0.5F, 4.0F}, 1.5F});  // ties: copies of one sphere in a fan's way
    }
    const Sphere& inside = spheres[7];
    const Vec3 on = {inside.center.x, inside.center.y + inside.radius, inside.center.z};
    const auto fan = [](const Vec3& origin, const Vec3& axis, float step, int side, std::vector<Ray>& rays) {
        for (int i = -side; i <= side; ++i) {
            for (int j = -side; j <= side; ++j) {
                const float u = static_cast<float>(i) * step, v = static_cast<float>(j) * step;
                rays.push_back({origin, {axis.x + u, axis.y + v, axis.z + u * v}});
            }
        }
    };
    std::vector<Ray> rays;
    fan({0.1F, 0.2F, -30.0F}, {0.0F, 0.0F, 1.0F}, 0.004F, 5, rays);   // outside, across the axes
    fan({0.1F, 0.2F, -30.0F}, {0.1F, 0.15F, 1.0F}, 0.002F, 4, rays);  // outside, one octant
    fan(inside.center, {0.3F, -0.6F, 0.7F}, 0.01F, 4, rays);          // from a centre
    fan(on, {0.2F, 1.0F, 0.3F}, 0.01F, 3, rays);                      // from a surface, outward
    fan(on, {0.2F, -1.0F, 0.3F}, 0.01F, 3, rays);                     // and inward
    for (const float x : {-2.0F, -1.0F, -0.0F, 0.0F, 1.0F, 2.0F}) {   // through -0 and +0
        for (int k = 0; k < 4; ++k) {
            rays.push_back({{0.0F, 0.0F, -20.0F}, {x * 1e-3F, 0.01F * static_cast<float>(k), 1.0F}});
        }
    }
    const std::size_t broken_from = rays.size();
    fan({-25.0F, 0.5F, 0.25F}, {1.0F, 0.05F, 0.02F}, 0.003F, 3, rays);
    rays[broken_from + 2].direction = {0.0F, -0.0F, 0.0F};  // invalid rays inside a fan
    rays[broken_from + 5].direction.y = nan;
    rays[broken_from + 9].origin.z = inf;
    rays[broken_from + 11].direction.x = inf;
    for (int i = 0; i < 5; ++i) {  // parallel rays from a grid of origins
        for (int j = 0; j < 5; ++j) {
            const float x = static_cast<float>(i) * 0.3F, y = static_cast<float>(j) * 0.3F;
            rays.push_back({{x, y, -15.0F}, {0.02F, 0.01F, 1.0F}});
        }
    }
    add_tiny_copies(rays);
    rays.resize(rays.size() - rays.size() % 16 + 5);  // no multiple of a block
    ASSERT_NO_FATAL_FAILURE(expect_tree_is_loop(spheres, rays));
}

// The group's slab test itself (packets): for every node, no child one of
// its rays' own test visits is dropped by the group's, no group key is above
// a ray's, and no leaf a ray visits is passed over by the leaves' test in
// lanes; the answers above rarely show a padding a few ulps short.
// Fans from near and far origins, parallel rays from a grid, and rays that run
// along a box's face (an origin coordinate on a sphere's bound, within the
// padding).
TEST(Tree, GroupTestKeepsEveryChildItsRaysVisit) {
#if !RAYSPHERE_BATCH_HIGHWAY
    GTEST_SKIP() << "no batch groups rays without Highway";
#endif
    std::mt19937 rng(20261220);
    for (const float extent : {1.0F, 50.0F, 3e4F}) {
        const std::vector<Sphere> spheres = random_spheres(rng, 3000, extent, extent * 1e-3F, extent * 2e-2F);
        const SphereTree tree(spheres.data(), spheres.size());
        std::vector<Ray> rays;
        std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
        for (int fan = 0; fan < 24; ++fan) {
            const Vec3 origin =
                scaled({unit(rng), unit(rng), unit(rng)}, extent * (fan % 2 == 0 ? 0.5F : 3.0F));
            const Vec3 axis = {unit(rng), unit(rng), unit(rng)};
            const Sphere& s = spheres[static_cast<std::size_t>(fan) * 97];
            for (int k = 0; k < 16; ++k) {
                const float u = 0.01F * static_cast<float>(k % 4), v = 0.01F * static_cast<float>(k / 4);
                const Vec3 d = {axis.x + u, axis.y + v, axis.z};
                switch (fan % 3) {
                    case 0:  // a fan
                        rays.push_back({origin, d});
                        break;
                    case 1:  // parallel rays from a grid of origins
                        rays.push_back({{origin.x + u * extent, origin.y + v * extent, origin.z}, axis});
                        break;
                    default:  // along the face x = a sphere's least x, across its box
                        rays.push_back({{s.center.x - s.radius, s.center.y - 2 * s.radius + v, origin.z},
                                        {1e-6F, 0.02F + u, 1.0F}});
                        break;
                }
            }
        }
        add_tiny_copies(rays);
        test_support::for_each_target([&] {
            std::size_t groups = 0;
            EXPECT_EQ(geometry::tree::group_test_faults(geometry::tree::Access::of(tree), rays.data(),
                                                        rays.size(), 0.0F, groups),
                      0U)
                << "extent " << extent;
            EXPECT_GT(groups, rays.size() / 64) << "extent " << extent;
        });
    }
}

// A far root on the face of its box, from afar, with an interval that starts
// just below it.  The sphere's top is at 2^-23 (centre -1, radius
// 1 + 2^-23) and its box's face one float above; the ray comes from over
// 2^41 below, through (0, 0, 0) at t_min (on a slant of 2^-8 and 2^-9 in x
// and z, since a zero component keeps rays from grouping), and leaves the
// sphere about 2^-23 / d_y later, near its top.  For these directions (found by search,
// among those where the loop finds that root) the slab's far t at the face,
// rounded, falls below t_min in the float test and in the double: only the
// far side's padding keeps the box.  Upward and downward (the upper plane and
// the lower), each ray 16 times in a row (one group) and again with its
// direction 2^-64 as long (the double test), over trees above the crossover,
// so that batches take the tree.
TEST(Tree, FarRootsOnABoxFaceFromAfarAreFound) {
    // (d_y * 2048, t_min): d_y * t_min is a float, the origin's o_y.
    const std::pair<float, float> cases[] = {
        {3037.0F, 15 * 0x1p37F}, {3381.0F, 7 * 0x1p38F}, {3661.0F, 31 * 0x1p36F}, {3925.0F, 3 * 0x1p39F}};
    for (const float up : {1.0F, -1.0F}) {
        SCOPED_TRACE(up > 0 ? "upward" : "downward");
        std::vector<Sphere> spheres = {{{0.0F, -up, 0.0F}, 1.0F + 0x1p-23F}};
        for (int k = 0; k < 300; ++k) {  // beyond its near side, off the rays' line
            const auto row = static_cast<float>(k / 20), column = static_cast<float>(k % 20);
            spheres.push_back({{10.0F + column, -up * (10.0F + row), 0.0F}, 0.5F});
        }
        std::vector<Ray> rays;
        std::vector<float> t_min;
        for (const auto& [d2048, t] : cases) {
            const float d = d2048 / 2048.0F;  // exact
            for (const float length : {1.0F, 0x1p-64F}) {
                for (int copy = 0; copy < 16; ++copy) {
                    const float o = t * d;  // exact
                    rays.push_back({{-o * 0x1p-8F, -up * o, -o * 0x1p-9F},
                                    {d * 0x1p-8F * length, up * d * length, d * 0x1p-9F * length}});
                    t_min.push_back(t / length);
                }
            }
        }
        const std::vector<float> t_max(rays.size(), inf);
        const test_support::Checked pairs = test_support::checked(rays, t_min, t_max, spheres);
        for (std::size_t i = 0; i < rays.size(); ++i) {  // the fixture: sphere 0's far root, for every ray
            ASSERT_TRUE(pairs.loop.found[i] == 1 && pairs.loop.index[i] == 0) << describe(rays[i]);
        }
        ASSERT_NO_FATAL_FAILURE(expect_tree_answers(SphereTree(spheres.data(), spheres.size()), pairs));
    }
}

// Small trees answer their batches block by block through the array's where
// it is the faster (whole blocks; the rest, here 1 and 13 rays on 16-float
// blocks, through the traversal): sizes on both sides of every crossover,
// each block width's for rays that travel together and for rays alone, and
// the plain loops', with spheres
// the loop cannot hit among the others and copies of one sphere among the
// others (ties to the lowest index), for camera and scattered rays; a tree
// built so and one updated to the scene from other spheres.
TEST(Tree, SmallTreesAreTheLoopOnBothSidesOfTheCrossover) {
    using geometry::tree::array_crossover_for;
    using geometry::tree::array_crossover_loops;
    const Sphere bad[] = {{{nan, 0, 0}, 1}, {{0, 0, 0}, nan},   {{0, inf, 0}, 1}, {{0, 0, 0}, inf},
                          {{0, 0, 0}, 0},   {{0, 0, 0}, -0.0F}, {{1, 1, 1}, -2}};
    const Sphere copy{{0.5F, -0.5F, 0.0F}, 1.5F};
    const std::pair<const char*, std::function<void(std::vector<Sphere>&)>> kinds[] = {
        {"spheres the loop cannot hit among others",
         [&](std::vector<Sphere>& s) {
             for (std::size_t k = 2; k < s.size(); k += 5) {
                 s[k] = bad[k % 7];
             }
         }},
        {"copies of one sphere among others",
         [&](std::vector<Sphere>& s) {
             for (std::size_t k = 0; k < s.size(); k += 3) {
                 s[k] = copy;
             }
         }},
    };
    // Both sides of every width's crossovers, for groups and for rays alone.
    std::vector<std::size_t> sizes = {1, array_crossover_loops, array_crossover_loops + 1};
    for (const std::size_t width : {std::size_t{4}, std::size_t{8}, std::size_t{16}}) {
        for (const std::size_t m : {array_crossover_for(width).group, array_crossover_for(width).alone}) {
            sizes.insert(sizes.end(), {m, m + 1});
        }
    }
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (const std::size_t m : sizes) {
        for (const auto& [name, make] : kinds) {
            SCOPED_TRACE(std::to_string(m) + " spheres, " + name);
            std::mt19937 rng(static_cast<std::uint32_t>(m));
            std::vector<Sphere> spheres = random_spheres(rng, m, 8.0F, 0.3F, 1.5F);
            make(spheres);
            const SphereTree built(spheres.data(), m);
            SphereTree updated(random_spheres(rng, m, 8.0F, 0.3F, 1.5F).data(), m);
            updated.update(spheres.data());
            // Camera rays: one origin, a 7 x 7 grid of directions over the
            // scene, all in one octant, so that their blocks travel together.
            std::vector<Ray> camera;
            for (int y = -3; y <= 3; ++y) {
                for (int x = -3; x <= 3; ++x) {
                    camera.push_back({{-1.0F, -1.0F, -30.0F},
                                      {0.01F + 0.01F * static_cast<float>(x + 3),
                                       0.01F + 0.01F * static_cast<float>(y + 3), 1.0F}});
                }
            }
            // Scattered rays: from the spheres' surfaces in random directions.
            std::vector<Ray> scattered;
            std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
            for (std::size_t k = 0; k < 45; ++k) {
                const Sphere& s = spheres[k % m];
                scattered.push_back({{s.center.x + s.radius * 0.6F, s.center.y - s.radius * 0.8F, s.center.z},
                                     {unit(rng), unit(rng), unit(rng)}});
            }
            const SphereTree* const trees[] = {&built, &updated};
            for (const SphereTree* tree : trees) {
                SCOPED_TRACE(tree == &built ? "built" : "updated");
                ASSERT_NO_FATAL_FAILURE(expect_tree_is_loop(*tree, spheres, camera));
                ASSERT_NO_FATAL_FAILURE(expect_tree_is_loop(*tree, spheres, scattered));
            }
        }
    }
}

// A large batch over a large tree is traced in an order of its own, a slice
// at a time: each ray's answer, written back to its place, is the tree's
// one-ray answer (itself the loop's above).  Rays from one origin in raster
// order, rays scattered from spheres, invalid rays and intervals of every
// kind (empty, NaN, ending at a hit), over two whole slices and a part.
// Native presets only: the order is index work, the same on every target.
// (Not a skip: under 32-bit wine in qemu, GTEST_SKIP ends the process with
// "stack smashing detected" after printing its message.)
#if !RAYSPHERE_EMULATED
TEST(Tree, LargeBatchesInAnotherOrderAreEachRaysOwn) {
    std::mt19937 rng(20261218);
    std::vector<Sphere> spheres = random_spheres(rng, geometry::tree::ordered_least_spheres, 50, 0.2F, 0.4F);
    spheres[77] = spheres[geometry::tree::ordered_least_spheres - 5];  // a tie across the tree
    const SphereTree tree(spheres.data(), spheres.size());
    const std::size_t n = 2 * geometry::tree::ordered_slice + 123;
    std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
    std::vector<Ray> rays;
    for (std::size_t i = 0; rays.size() < n / 2; ++i) {
        const auto row = static_cast<float>(i / 64), column = static_cast<float>(i % 64);
        rays.push_back({{0.0F, 0.0F, -120.0F}, {column / 64.0F - 0.5F, row / 64.0F - 0.5F, 1.0F}});
    }
    std::uniform_int_distribution<std::size_t> any_sphere(0, spheres.size() - 1);
    while (rays.size() < n) {
        const Sphere& s = spheres[any_sphere(rng)];
        rays.push_back({{s.center.x + s.radius, s.center.y, s.center.z}, {unit(rng), unit(rng), unit(rng)}});
    }
    for (std::size_t i = 0; i < n; i += 97) {
        rays[i] = i % 2 == 0 ? Ray{{nan, 0.0F, 0.0F}, {1.0F, 0.0F, 0.0F}}
                             : Ray{{1.0F, 2.0F, 3.0F}, {0.0F, 0.0F, 0.0F}};
    }
    std::vector<float> t_min(n, 0.0F), t_max(n, inf);
    for (std::size_t i = 0; i < n; i += 5) {
        const float kinds[][2] = {{-inf, inf}, {2.0F, 2.0F}, {nan, inf}, {0.0F, 40.0F}, {0.5F, nan}};
        t_min[i] = kinds[i / 5 % 5][0];
        t_max[i] = kinds[i / 5 % 5][1];
    }
    for (std::size_t i = 3; i < n; i += 11) {  // an interval ending at the ray's own hit
        Hit hit = sentinel_hit;
        std::size_t index = guard_index;
        if (geometry::closest_hit(rays[i], tree, 0.0F, inf, hit, index) == 1) {
            t_max[i] = hit.t;
        }
    }
    // Step: the one-ray answers, each ray over its own interval and over the first one.
    const auto one_ray = [&](const std::vector<float>& lower, const std::vector<float>& upper) {
        test_support::LoopAnswers out{std::vector<Hit>(n, sentinel_hit),
                                      std::vector<std::size_t>(n, guard_index), std::vector<int>(n, 0)};
        for (std::size_t i = 0; i < n; ++i) {
            out.found[i] =
                geometry::closest_hit(rays[i], tree, lower[i], upper[i], out.hits[i], out.index[i]);
        }
        return out;
    };
    const std::vector<float> first_min(n, t_min[0]), first_max(n, t_max[0]);
    const test_support::LoopAnswers own = one_ray(t_min, t_max), first = one_ray(first_min, first_max);
    test_support::for_each_target([&] {
        ASSERT_NO_FATAL_FAILURE(test_support::expect_batch_is(tree_forms(tree, false), rays.data(), n,
                                                              t_min.data(), t_max.data(), own));
        ASSERT_NO_FATAL_FAILURE(test_support::expect_batch_is(tree_forms(tree, true), rays.data(), n,
                                                              first_min.data(), first_max.data(), first));
    });
}
#endif

// update() moves, grows and invalidates spheres, and makes invalid ones
// valid: the tree then answers as one built from the moved spheres.
TEST(Tree, UpdateAnswersAsARebuild) {
    std::mt19937 rng(20261218);
    std::vector<Sphere> spheres = random_spheres(rng, 500, 10, 0.1F, 1);
    spheres[3] = {{nan, 0, 0}, 1};
    spheres[7] = {{0, 0, 0}, -1};
    SphereTree tree(spheres.data(), spheres.size());
    std::normal_distribution<float> step(0.0F, 2.0F);
    for (Sphere& s : spheres) {
        s.center = {s.center.x + step(rng), s.center.y + step(rng), s.center.z + step(rng)};
        s.radius *= 1.5F;
    }
    spheres[3] = {{1, 2, 3}, 2};   // valid now
    spheres[7] = {{-4, 0, 1}, 3};  // valid now
    spheres[11] = {{0, 0, 0}, 0};  // invalid now
    tree.update(spheres.data());
    const SphereTree fresh(spheres.data(), spheres.size());
    const std::vector<Ray> rays = rays_for(spheres, rng, rays_per_scene);
    test_support::for_each_target([&] {
        for (const Ray& ray : rays) {
            for (const auto& [t_min, t_max] : test_support::intervals_for(ray, spheres)) {
                Hit a = sentinel_hit, b = sentinel_hit;
                std::size_t i = guard_index, j = guard_index;
                const int updated = geometry::closest_hit(ray, tree, t_min, t_max, a, i);
                const int built = geometry::closest_hit(ray, fresh, t_min, t_max, b, j);
                ASSERT_TRUE(updated == built && same_bits(b, a) && i == j) << describe(ray);
            }
        }
    });
    ASSERT_NO_FATAL_FAILURE(expect_tree_is_loop(spheres, rays));
}

// What `Error` f throws says, or "nothing thrown".
template <typename Error, typename F>
std::string thrown(F&& f) {
    try {
        f();
    } catch (const Error& error) {
        return error.what();
    }
    return "nothing thrown";
}

// A null array where spheres are to be read is refused by name, and a
// moved-from tree throws instead of reading storage it no longer has; the
// tree a refused update was asked of still answers, and so does one assigned
// to a moved-from tree.
TEST(Tree, NullSpheresAndMovedFromTreesThrow) {
    const Sphere one[] = {{{0, 0, 5}, 1}};
    const Ray ray{{0, 0, 0}, {0, 0, 1}};
    const auto hits_at_four = [&](const SphereTree& tree) {
        Hit hit = sentinel_hit;
        std::size_t index = guard_index;
        return geometry::closest_hit(ray, tree, 0, inf, hit, index) == 1 && hit.t == 4.0F && index == 0;
    };

    EXPECT_NE(thrown<std::invalid_argument>([] { SphereTree(nullptr, 5); }).find("spheres"), std::string::npos);
    SphereTree empty(nullptr, 0);
    EXPECT_EQ(empty.size(), 0U);
    EXPECT_EQ(thrown<std::invalid_argument>([&] { empty.update(nullptr); }), "nothing thrown");

    SphereTree tree(one, 1);
    EXPECT_NE(thrown<std::invalid_argument>([&] { tree.update(nullptr); }).find("spheres"), std::string::npos);
    EXPECT_TRUE(hits_at_four(tree));

    SphereTree moved_to = std::move(tree);
    EXPECT_TRUE(hits_at_four(moved_to));
    EXPECT_EQ(tree.size(), 0U);  // NOLINT(bugprone-use-after-move): what a moved-from tree allows
    Hit hit = sentinel_hit;
    std::size_t index = guard_index;
    int found = guard_found;
    const std::function<void()> uses[] = {
        [&] { tree.update(one); },
        [&] { geometry::closest_hit(ray, tree, 0, inf, hit, index); },
        [&] { geometry::closest_hit(&ray, 1, tree, 0, inf, &hit, &index, &found); },
        [&] { geometry::occluded(ray, tree, 0, inf); },
        [&] { geometry::occluded(&ray, 1, tree, 0, inf, &found); },
    };
    for (const auto& use : uses) {
        EXPECT_NE(thrown<std::logic_error>(use).find("moved-from"), std::string::npos);
    }
    EXPECT_TRUE(same_bits(hit, sentinel_hit) && index == guard_index && found == guard_found);

    tree = SphereTree(one, 1);
    EXPECT_TRUE(hits_at_four(tree));
}

}  // namespace
