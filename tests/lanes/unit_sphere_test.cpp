// The batch routines against the one-ray routines, bit for bit, on every
// Highway target compiled into the library that this processor runs (each
// forced in turn), or once where the batch is plain loops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lanes/each_target.hpp"
#include "float_bits.hpp"
#include "geometry/lanes/probes.hpp"
#include "geometry/geometry.hpp"
#include "unit_sphere/vectors.hpp"

#if RAYSPHERE_BATCH_HIGHWAY
#include <hwy/targets.h>
#endif

namespace {

using geometry::Ray;
using geometry::Vec3;
using test_support::bits_of;
using test_support::describe;
using test_support::for_each_target;
using test_support::from_bits;
using test_support::same_bits;
using test_support::sentinel;

constexpr std::uint32_t quiet_nan = 0x7FC00000U;

// A routine that finds a first hit and the reflection there, one ray at a
// time and in a batch: intersect_sphere with reflect_on_sphere, or their
// forms for rays from the surface.
struct Routines {
    const char* intersect_name;
    const char* reflect_name;
    int (*intersect_one)(const Ray&, Vec3&);
    int (*reflect_one)(const Ray&, Ray&);
    void (*intersect)(const Ray*, std::size_t, Vec3*, int*);
    void (*reflect)(const Ray*, std::size_t, Ray*, int*);
};

const Routines on_sphere{"intersect",
                         "reflect",
                         geometry::intersect_sphere,
                         geometry::reflect_on_sphere,
                         geometry::intersect_sphere,
                         geometry::reflect_on_sphere};
const Routines from_surface{"intersect_from_surface",         "reflect_from_surface",
                            geometry::intersect_from_surface, geometry::reflect_from_surface,
                            geometry::intersect_from_surface, geometry::reflect_from_surface};

// What a pair of batch routines must write for one ray.
struct PairExpected {
    int hit = 0;
    Vec3 point{};    // sentinel.origin where there is no hit
    Ray out{};       // sentinel where there is no hit
    Ray in_place{};  // the ray itself where there is no hit
};

// What the batch must write for one ray, from the one-ray routines.
struct Expected {
    int count = 0;
    PairExpected sphere;
    PairExpected surface;
};

PairExpected expected_of(const Routines& routines, const Ray& ray) {
    PairExpected e;
    e.point = sentinel.origin;
    e.hit = routines.intersect_one(ray, e.point);
    e.out = sentinel;
    EXPECT_EQ(e.hit, routines.reflect_one(ray, e.out));
    e.in_place = e.hit == 1 ? e.out : ray;
    return e;
}

std::vector<Expected> expected_for(const std::vector<Ray>& rays) {
    std::vector<Expected> expected(rays.size());
    for (std::size_t i = 0; i < rays.size(); ++i) {
        expected[i] = Expected{geometry::count_intersections(rays[i]), expected_of(on_sphere, rays[i]),
                               expected_of(from_surface, rays[i])};
    }
    return expected;
}

// rays[0, n) with a sentinel record on each side.
std::vector<Ray> guarded(const Ray* rays, std::size_t n) {
    std::vector<Ray> copy{sentinel};
    copy.insert(copy.end(), rays, rays + n);
    copy.push_back(sentinel);
    return copy;
}

constexpr int unwritten = -7;

// What a pair of batch routines wrote for rays[0, n), and the reflection once
// more in place, into outputs preset to sentinels with one guard record on
// each side.
struct PairResults {
    std::vector<int> hits, reflect_hits, in_place_hits;
    std::vector<Vec3> points;
    std::vector<Ray> out, in_place;

    PairResults(const Routines& routines, const Ray* rays, std::size_t n)
        : hits(n + 2, unwritten),
          reflect_hits(n + 2, unwritten),
          in_place_hits(n + 2, unwritten),
          points(n + 2, sentinel.origin),
          out(n + 2, sentinel),
          in_place(guarded(rays, n)) {
        routines.intersect(rays, n, points.data() + 1, hits.data() + 1);
        routines.reflect(rays, n, out.data() + 1, reflect_hits.data() + 1);
        routines.reflect(in_place.data() + 1, n, in_place.data() + 1, in_place_hits.data() + 1);
    }
};

// Runs the five batch routines on rays[0, n) (and both reflections once more
// in place); returns a description of the first differences, empty when none.
std::string differences(const Ray* rays, const Expected* expected, std::size_t n) {
    std::vector<int> counts(n + 2, unwritten);
    geometry::count_intersections(rays, n, counts.data() + 1);
    const PairResults sphere(on_sphere, rays, n);
    const PairResults surface(from_surface, rays, n);

    std::ostringstream report;
    int shown = 0;
    auto differ = [&](std::size_t slot, const std::string& what) {
        if (++shown <= 10) {
            report << "  at " << static_cast<long long>(slot) - 1 << ": " << what << "\n";
        }
    };
    for (std::size_t slot = 0; slot < n + 2; ++slot) {
        const bool guard = slot == 0 || slot == n + 1;
        const PairExpected untouched{unwritten, sentinel.origin, sentinel, sentinel};
        const Expected e = guard ? Expected{unwritten, untouched, untouched} : expected[slot - 1];
        auto ray = [&] { return guard ? std::string("guard") : describe(rays[slot - 1]); };
        if (counts[slot] != e.count) {
            differ(slot, "count " + std::to_string(counts[slot]) + ", expected " + std::to_string(e.count) +
                             " for " + ray());
        }
        auto compare = [&](const Routines& routines, const PairResults& got, const PairExpected& want) {
            const std::string expected_hit = ", expected " + std::to_string(want.hit) + " ";
            if (got.hits[slot] != want.hit || !same_bits(got.points[slot], want.point)) {
                differ(slot, std::string(routines.intersect_name) + " " + std::to_string(got.hits[slot]) +
                                 " " + describe(got.points[slot]) + expected_hit + describe(want.point) +
                                 " for " + ray());
            }
            if (got.reflect_hits[slot] != want.hit || !same_bits(got.out[slot], want.out)) {
                differ(slot, std::string(routines.reflect_name) + " " +
                                 std::to_string(got.reflect_hits[slot]) + " " + describe(got.out[slot]) +
                                 expected_hit + describe(want.out) + " for " + ray());
            }
            if (got.in_place_hits[slot] != want.hit || !same_bits(got.in_place[slot], want.in_place)) {
                differ(slot, std::string(routines.reflect_name) + " in place " +
                                 std::to_string(got.in_place_hits[slot]) + " " +
                                 describe(got.in_place[slot]) + expected_hit + describe(want.in_place) +
                                 " for " + ray());
            }
        };
        compare(on_sphere, sphere, e.sphere);
        compare(from_surface, surface, e.surface);
    }
    if (shown > 10) {
        report << "  and " << shown - 10 << " more\n";
    }
    return report.str();
}

// The rays of tests/data/unit_sphere_vectors.txt.
std::vector<Ray> reference_rays() {
    std::vector<Ray> rays;
    for (const test_support::Vector& v : test_support::load_vectors()) {
        rays.push_back(v.ray);
    }
    return rays;
}

Vec3 scaled(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

Vec3 unit(std::mt19937& rng) {
    std::normal_distribution<float> normal(0.0F, 1.0F);
    for (;;) {
        const Vec3 v{normal(rng), normal(rng), normal(rng)};
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length > 1e-3F) {
            return scaled(v, 1.0F / length);
        }
    }
}

// A unit vector perpendicular to the unit vector d.
Vec3 perpendicular(const Vec3& d, std::mt19937& rng) {
    const Vec3 r = unit(rng);
    const float along = r.x * d.x + r.y * d.y + r.z * d.z;
    const Vec3 p{r.x - along * d.x, r.y - along * d.y, r.z - along * d.z};
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return length > 1e-3F ? scaled(p, 1.0F / length) : perpendicular(d, rng);
}

// A line whose closest point to the centre is at `distance` from it, with the
// origin `before` units behind that point and a direction `length` long.
Ray line_at(float distance, float before, float length, std::mt19937& rng) {
    const Vec3 d = unit(rng);
    const Vec3 closest = scaled(perpendicular(d, rng), distance);
    return {{closest.x - before * d.x, closest.y - before * d.y, closest.z - before * d.z},
            scaled(d, length)};
}

// 1,500,000 rays in six kinds of 250,000: camera rays over and around the
// ball, random rays, misses, near-tangents, rays with special values, and
// rays from points on the sphere (in, out and grazing, long and short).
std::vector<Ray> generated_rays() {
    constexpr int per_kind = 250000;
    std::vector<Ray> rays;
    rays.reserve(6 * per_kind);
    std::mt19937 rng(10);

    // Camera: a 500 x 500 pinhole camera whose field is wider than the ball.
    for (int row = 0; row < 500; ++row) {
        for (int column = 0; column < 500; ++column) {
            const float x = (static_cast<float>(column) + 0.5F) / 500.0F * 1.2F - 0.6F;
            const float y = (static_cast<float>(row) + 0.5F) / 500.0F * 1.2F - 0.6F;
            rays.push_back({{0.0F, 0.6F, -3.5F}, {x, y - 0.15F, 1.0F}});
        }
    }
    // Random: origins in [-4, 4]^3, directions in [-1, 1]^3.
    std::uniform_real_distribution<float> position(-4.0F, 4.0F);
    std::uniform_real_distribution<float> heading(-1.0F, 1.0F);
    for (int i = 0; i < per_kind; ++i) {
        const Vec3 o{position(rng), position(rng), position(rng)};
        rays.push_back({o, {heading(rng), heading(rng), heading(rng)}});
    }
    // Misses: lines passing the centre at 1.0001 to 3.
    std::uniform_real_distribution<float> distance(1.0001F, 3.0F);
    std::uniform_real_distribution<float> before(-4.0F, 4.0F);
    std::uniform_real_distribution<float> length(0.25F, 4.0F);
    for (int i = 0; i < per_kind; ++i) {
        rays.push_back(line_at(distance(rng), before(rng), length(rng), rng));
    }
    // Near-tangents: lines passing within a few units in the last place of 1.
    std::uniform_int_distribution<int> ulps(-6, 6);
    for (int i = 0; i < per_kind; ++i) {
        const float d = from_bits(static_cast<std::uint32_t>(static_cast<int>(bits_of(1.0F)) + ulps(rng)));
        rays.push_back(line_at(d, before(rng), length(rng), rng));
    }
    // Specials: each component a NaN, an infinity, a zero, a huge, tiny or
    // subnormal value, or any bit pattern at all, mixed with ordinary values.
    const float specials[] = {from_bits(quiet_nan),
                              from_bits(0xFFC00000U),
                              from_bits(0x7F800001U),
                              INFINITY,
                              -INFINITY,
                              0.0F,
                              -0.0F,
                              FLT_MAX,
                              -FLT_MAX,
                              FLT_MIN,
                              -FLT_MIN,
                              from_bits(1),
                              1e-30F,
                              1e19F,
                              -1e19F,
                              0x1p63F,
                              1.0F,
                              -1.0F};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(specials) - 1);
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    auto component = [&](float ordinary) {
        switch (kind(rng)) {
            case 0:
                return specials[pick(rng)];
            case 1:
                return from_bits(any_bits(rng));
            default:
                return ordinary;
        }
    };
    for (int i = 0; i < per_kind; ++i) {
        const Ray r = line_at(distance(rng) - 0.5F, before(rng), length(rng), rng);
        rays.push_back({{component(r.origin.x), component(r.origin.y), component(r.origin.z)},
                        {component(r.direction.x), component(r.direction.y), component(r.direction.z)}});
    }
    // From the sphere: angles to the tangent plane from -1.5 to 1.5 rad, a
    // fifth of them within 1e-3 rad, lengths from 2^-20 to 2^20.
    std::uniform_real_distribution<float> angle(-1.5F, 1.5F);
    std::uniform_real_distribution<float> exponent(-20.0F, 20.0F);
    for (int i = 0; i < per_kind; ++i) {
        const Vec3 p = unit(rng);
        const Vec3 u = perpendicular(p, rng);
        const float a = i % 5 == 0 ? angle(rng) * 1e-3F : angle(rng);
        const float l = std::exp2(exponent(rng));
        const float c = std::cos(a) * l;
        const float s = std::sin(a) * l;
        rays.push_back({p, {u.x * c - p.x * s, u.y * c - p.y * s, u.z * c - p.z * s}});
    }
    return rays;
}

// Lines scanned across the two places where a miss turns into something
// else: the float filter's edge, where |o x d|^2 = |d|^2 (1 + 2^-19 (|o|^2 + 1)),
// and the exact discriminant's change of sign at distance 1 from the centre.
// Each scan moves the line's distance by steps of 2^-24 of itself, 128 each
// way, which spans the rounding of both sides for these magnitudes.
struct EdgeScans {
    std::vector<Ray> filter_edge, tangent;
};

EdgeScans edge_rays() {
    constexpr int steps = 128;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> before(-4.0, 4.0);
    std::uniform_real_distribution<float> length(0.25F, 4.0F);
    EdgeScans scans;
    for (int line = 0; line < 120; ++line) {
        const Vec3 d = unit(rng);
        const Vec3 p = perpendicular(d, rng);
        const double s = before(rng);
        const float l = length(rng);
        // With o = rho p - s d: |o|^2 = rho^2 + s^2, so the edge is where
        // rho^2 = 1 + 2^-19 (rho^2 + s^2 + 1).
        const double edge = std::sqrt((1.0 + 0x1p-19 * (s * s + 1.0)) / (1.0 - 0x1p-19));
        for (const auto& [rho, scan] : {std::pair{edge, &scans.filter_edge}, std::pair{1.0, &scans.tangent}}) {
            for (int k = -steps; k <= steps; ++k) {
                const double r = rho * (1.0 + k * 0x1p-24);
                auto at = [&](float pc, float dc) { return static_cast<float>(r * pc - s * dc); };
                scan->push_back({{at(p.x, d.x), at(p.y, d.y), at(p.z, d.z)}, scaled(d, l)});
            }
        }
    }
    return scans;
}

// Either side of both edges, the batch gives the one-ray bits, and the
// filter (where there is one) takes for certain misses only lines whose
// count is 0, some of the scan's lines and not all of them.
TEST(Batch, RaysAtTheFilterEdgeAndAtTheTangent) {
    const EdgeScans scans = edge_rays();
    const bool filtered = geometry::detail::batch_targets() != 0;
    for (const std::vector<Ray>* scan : {&scans.filter_edge, &scans.tangent}) {
        const std::vector<Expected> expected = expected_for(*scan);
        const bool at_filter_edge = scan == &scans.filter_edge;
        for_each_target([&] {
            SCOPED_TRACE(at_filter_edge ? "filter edge" : "tangent");
            EXPECT_EQ("", differences(scan->data(), expected.data(), scan->size()));
            std::vector<int> flags(scan->size(), unwritten);
            geometry::detail::certain_miss_flags(scan->data(), scan->size(), flags.data());
            std::size_t taken = 0;
            for (std::size_t i = 0; i < scan->size(); ++i) {
                ASSERT_TRUE(flags[i] == 0 || flags[i] == 1) << i;
                taken += static_cast<std::size_t>(flags[i]);
                EXPECT_TRUE(flags[i] == 0 || expected[i].count == 0) << "taken for a miss: " << describe((*scan)[i]);
            }
            if (filtered && at_filter_edge) {
                EXPECT_GT(taken, 0U);
                EXPECT_LT(taken, scan->size());
            }
        });
    }
}

// Rays at the address 4 bytes past an 8-byte boundary: a Ray needs only a
// float's alignment, so the batch must not assume more.
struct Shifted {
    float pad;
    Ray rays[64];
};

TEST(Batch, MatchesTheOneRayRoutinesOnEveryTarget) {
    const std::vector<Ray> reference = reference_rays();
    ASSERT_GE(reference.size(), 10000U) << "cannot read " << RAYSPHERE_VECTORS_FILE;
    const std::vector<Ray> generated = generated_rays();
    const std::vector<Expected> reference_expected = expected_for(reference);
    const std::vector<Expected> generated_expected = expected_for(generated);

    const std::string targets = for_each_target([&] {
        EXPECT_EQ("", differences(reference.data(), reference_expected.data(), reference.size()))
            << "reference vectors";
        EXPECT_EQ("", differences(generated.data(), generated_expected.data(), generated.size()))
            << "generated rays";
    });
    std::printf("batch targets compared: %s\n", targets.c_str());
}

// Pieces of every length from 0 to four vectors of the widest x86 target and
// a few more, at odd offsets into a set that mixes every kind of ray, from a
// misaligned array: each lane's result lands at its own index, and nothing
// before or after the piece is written.
TEST(Batch, PiecesOfEveryLengthAtOddOffsets) {
    const std::vector<Ray> generated = generated_rays();
    std::vector<Ray> mixed;
    for (std::size_t i = 0; mixed.size() < 48; i += 26041) {
        mixed.push_back(generated[i % generated.size()]);
    }
    const std::vector<Expected> expected = expected_for(mixed);
    auto shifted = std::make_unique<Shifted>();

    for_each_target([&] {
        for (std::size_t offset : {1U, 3U, 7U, 13U}) {
            for (std::size_t n = 0; offset + n <= mixed.size(); ++n) {
                std::copy(mixed.begin() + static_cast<std::ptrdiff_t>(offset),
                          mixed.begin() + static_cast<std::ptrdiff_t>(offset + n), shifted->rays);
                EXPECT_EQ("", differences(shifted->rays, expected.data() + offset, n))
                    << n << " rays from offset " << offset;
            }
        }
    });
}

}  // namespace
