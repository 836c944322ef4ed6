// Every routine against the independent reference's vectors, bit for bit.
// tests/reference/generate_unit_sphere_vectors.py writes the file and documents its lines.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "float_bits.hpp"
#include "geometry/geometry.hpp"
#include "unit_sphere/vectors.hpp"

namespace {

using geometry::Ray;
using geometry::Vec3;
using test_support::describe;
using test_support::load_vectors;
using test_support::Vector;
using test_support::same_bits;
using test_support::sentinel;

// Compares one vector; returns a description of each difference.
std::string differences(const Vector& v) {
    // Collects one line per routine that disagrees, so an empty string means full agreement and
    // one bad vector can report several routines at once.
    std::ostringstream out;
    const float dot = geometry::dot(v.ray.origin, v.ray.direction);
    // Compared by bits because == takes -0 for 0 and never matches a NaN.
    if (!same_bits(v.dot, dot)) {
        out << "  dot: " << describe(dot) << ", expected " << describe(v.dot) << "\n";
    }
    const int count = geometry::count_intersections(v.ray);
    if (count != v.count) {
        out << "  count_intersections: " << count << ", expected " << v.count << "\n";
    }
    // The output starts as the sentinel, so a routine that reports a miss but still writes is
    // caught. On a miss the parser leaves v.point at zero, hence the expected value comes from the
    // sentinel instead.
    Vec3 point = sentinel.origin;
    const int hit = geometry::intersect_sphere(v.ray, point);
    const Vec3 expected_point = v.hit == 1 ? v.point : sentinel.origin;
    if (hit != v.hit || !same_bits(expected_point, point)) {
        out << "  intersect_sphere: " << hit << " " << describe(point) << ", expected " << v.hit << " "
            << describe(expected_point) << "\n";
    }
    Ray at = sentinel;
    // No hit flag here: the result is compared for every vector, also where the ray misses the
    // sphere.
    geometry::reflect_at(v.ray, v.t, at);
    if (!same_bits(v.at, at)) {
        out << "  reflect_at: " << describe(at) << ", expected " << describe(v.at) << "\n";
    }
    Ray reflected = sentinel;
    const int ok = geometry::reflect_on_sphere(v.ray, reflected);
    const Ray expected_out = v.reflected == 1 ? v.out : sentinel;
    if (ok != v.reflected || !same_bits(expected_out, reflected)) {
        out << "  reflect_on_sphere: " << ok << " " << describe(reflected) << ", expected " << v.reflected
            << " " << describe(expected_out) << "\n";
    }
    // The from_surface routines get every ray of the file too, wherever its origin lies.
    Vec3 surface_point = sentinel.origin;
    const int surface_hit = geometry::intersect_from_surface(v.ray, surface_point);
    const Vec3 expected_surface_point = v.surface_hit == 1 ? v.surface_point : sentinel.origin;
    if (surface_hit != v.surface_hit || !same_bits(expected_surface_point, surface_point)) {
        out << "  intersect_from_surface: " << surface_hit << " " << describe(surface_point) << ", expected "
            << v.surface_hit << " " << describe(expected_surface_point) << "\n";
    }
    Ray surface_out = sentinel;
    const int surface_ok = geometry::reflect_from_surface(v.ray, surface_out);
    const Ray expected_surface_out = v.surface_reflected == 1 ? v.surface_out : sentinel;
    if (surface_ok != v.surface_reflected || !same_bits(expected_surface_out, surface_out)) {
        out << "  reflect_from_surface: " << surface_ok << " " << describe(surface_out) << ", expected "
            << v.surface_reflected << " " << describe(expected_surface_out) << "\n";
    }
    return out.str();
}

TEST(ReferenceVectors, EveryRoutineMatchesBitForBit) {
    const std::vector<Vector> vectors = load_vectors();
    // A file that cannot be opened loads as an empty list, and the loop below would then pass
    // without comparing anything. A malformed line throws in the parser instead.
    ASSERT_GE(vectors.size(), 10000U) << "cannot read " << RAYSPHERE_VECTORS_FILE;

    int failures = 0;
    for (const Vector& v : vectors) {
        const std::string diff = differences(v);
        // The count goes up only for a non-empty diff and keeps going after the printing stops: 25
        // bad vectors give 20 detailed failures and a final total of 25.
        if (!diff.empty() && ++failures <= 20) {
            ADD_FAILURE() << "line " << v.line << ", ray " << describe(v.ray) << ", t " << describe(v.t)
                          << "\n"
                          << diff;
        }
    }
    EXPECT_EQ(0, failures) << "of " << vectors.size() << " vectors";
}

// The vectors cover the cases they are meant to: hits, tangents, both
// degenerate directions, squared lengths at or past 2^127, and rays from the
// sphere that go in and that leave.
TEST(ReferenceVectors, CoverTheHardCases) {
    // These counters read only the rays and expected results stored in the file and call no
    // geometry routine. One vector may add to several of them.
    int hits = 0;
    int tangents = 0;
    int tangent_misses = 0;
    int nan_inputs = 0;
    int huge_hits = 0;
    int surface_hits = 0;
    int surface_leaving = 0;
    for (const Vector& v : load_vectors()) {
        hits += v.hit;
        tangents += v.count == 1 ? 1 : 0;
        // A count of 1 is a double root. It is a miss when that root is not ahead of the origin,
        // as for origin (0, 1, 5) and direction (0, 0, 1), where t = -5.
        tangent_misses += (v.count == 1 && v.hit == 0) ? 1 : 0;
        const Vec3& d = v.ray.direction;
        // Only direction.x and origin.y are looked at; a NaN in another component does not add to
        // this count.
        nan_inputs += (std::isnan(d.x) || std::isnan(v.ray.origin.y)) ? 1 : 0;
        // Summed in double, where squares of finite floats cannot overflow; in float a component
        // of 2^64 would already give infinity.
        huge_hits +=
            (v.hit == 1 && double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z >= 0x1p127) ? 1 : 0;
        surface_hits += v.surface_hit;
        const Vec3& o = v.ray.origin;
        // Rounding a unit vector to floats moves its squared length slightly off 1, so exact
        // equality would drop many surface points. A NaN origin compares false and is left out.
        const bool on_sphere = std::abs((double{o.x} * o.x + double{o.y} * o.y) + double{o.z} * o.z - 1) < 0x1p-20;
        // Tangent and zero directions from the surface count here as well, since they find no far
        // side either.
        surface_leaving += (on_sphere && v.surface_hit == 0) ? 1 : 0;
    }
    // Lower bounds, so vectors can be added to the file without touching this test.
    EXPECT_GE(hits, 1000);
    EXPECT_GE(tangents, 50);
    EXPECT_GE(tangent_misses, 10);
    EXPECT_GE(nan_inputs, 10);
    EXPECT_GE(huge_hits, 10);
    EXPECT_GE(surface_hits, 1000);
    EXPECT_GE(surface_leaving, 1000);
}

}  // namespace
