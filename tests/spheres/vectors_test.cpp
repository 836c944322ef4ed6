// The routines on spheres anywhere against the independent reference's
// vectors, bit for bit: one ray at a time, and closest_hit in a batch on every
// target.  tests/reference/generate_spheres_vectors.py writes the file.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "lanes/each_target.hpp"
#include "float_bits.hpp"
#include "geometry/geometry.hpp"
#include "spheres/vectors.hpp"

namespace {

using geometry::Hit;
using geometry::Ray;
using test_support::describe;
using test_support::same_bits;
using test_support::sentinel;
using test_support::sentinel_hit;

// Put into each index before a call and expected back after a miss, so a stray write is noticed.
constexpr std::size_t untouched_index = 12345;

// Returns an empty string when both routines agree with the vector, otherwise a line for each that
// differs.
std::string intersection_differences(const test_support::SphereVector& v) {
    std::ostringstream out;
    Hit hit = sentinel_hit;
    const int found = geometry::intersect_sphere(v.ray, v.sphere, v.t_min, v.t_max, hit);
    const Hit expected = v.hit == 1 ? v.expected : sentinel_hit;
    if (found != v.hit || !same_bits(expected, hit)) {
        out << "  intersect_sphere: " << found << " " << describe(hit) << ", expected " << v.hit << " "
            << describe(expected) << "\n";
    }
    if (v.hit == 1) {
        Ray reflected = sentinel;
        // Starts from the reference's hit, not the one just computed, so an error in
        // intersect_sphere is not reported a second time as one of reflect_at.
        geometry::reflect_at(v.ray, v.expected, reflected);
        if (!same_bits(v.reflected, reflected)) {
            out << "  reflect_at: " << describe(reflected) << ", expected " << describe(v.reflected) << "\n";
        }
    }
    return out.str();
}

// One closest line's result, one ray or batch, against the expected one.
std::string closest_differences(const test_support::ClosestVector& v, int found, const Hit& hit,
                                std::size_t index) {
    // On a miss the caller's fillers are the expected result. Callers must therefore preset hit to
    // sentinel_hit and index to untouched_index, or a correct miss would be reported as a
    // difference.
    const Hit expected = v.hit == 1 ? v.expected : sentinel_hit;
    const std::size_t expected_index = v.hit == 1 ? v.index : untouched_index;
    if (found == v.hit && same_bits(expected, hit) && index == expected_index) {
        return "";
    }
    std::ostringstream out;
    out << "line " << v.line << ", ray " << describe(v.ray) << ": " << found << " sphere " << index << " "
        << describe(hit) << ", expected " << v.hit << " sphere " << expected_index << " " << describe(expected)
        << "\n";
    return out.str();
}

TEST(SphereVectors, IntersectAndReflectMatchBitForBit) {
    const test_support::SphereVectors vectors = test_support::load_sphere_vectors();
    // An unreadable file loads as empty lists, and the loop below would then pass without testing
    // a thing; the lower bound turns that into a failure.
    ASSERT_GE(vectors.intersections.size(), 5000U) << "cannot read " << RAYSPHERE_SPHERES_FILE;
    int failures = 0;
    for (const test_support::SphereVector& v : vectors.intersections) {
        const std::string diff = intersection_differences(v);
        // Every failing line is counted but only the first 20 are printed, so one broken routine
        // does not flood the log.
        if (!diff.empty() && ++failures <= 20) {
            ADD_FAILURE() << "line " << v.line << ", ray " << describe(v.ray) << ", sphere "
                          << describe(v.sphere.center) << " r " << describe(v.sphere.radius) << ", t in ("
                          << describe(v.t_min) << ", " << describe(v.t_max) << ")\n"
                          << diff;
        }
    }
    EXPECT_EQ(0, failures) << "of " << vectors.intersections.size() << " lines";
}

TEST(SphereVectors, ClosestHitMatchesBitForBit) {
    const test_support::SphereVectors vectors = test_support::load_sphere_vectors();
    ASSERT_GE(vectors.scenes.size(), 50U) << "cannot read " << RAYSPHERE_SPHERES_FILE;
    int failures = 0;
    for (const test_support::Scene& scene : vectors.scenes) {
        for (const test_support::ClosestVector& v : scene.rays) {
            Hit hit = sentinel_hit;
            std::size_t index = untouched_index;
            // The one-ray form, which takes the interval of each line as it stands and needs no
            // grouping.
            const int found = geometry::closest_hit(v.ray, scene.spheres.data(), scene.spheres.size(), v.t_min,
                                                    v.t_max, hit, index);
            const std::string diff = closest_differences(v, found, hit, index);
            if (!diff.empty() && ++failures <= 20) {
                ADD_FAILURE() << diff;
            }
        }
    }
    EXPECT_EQ(0, failures);
}

// In the Batch suite, which the emulated presets run again on other processor models.
TEST(Batch, ClosestHitMatchesTheSphereVectorsOnEveryTarget) {
    const test_support::SphereVectors vectors = test_support::load_sphere_vectors();
    ASSERT_GE(vectors.scenes.size(), 50U) << "cannot read " << RAYSPHERE_SPHERES_FILE;
    int failures = 0;
    // The batch takes one interval for all its rays: each scene's rays go in
    // groups of equal intervals.
    test_support::for_each_target([&] {
        for (const test_support::Scene& scene : vectors.scenes) {
            for (std::size_t first = 0; first < scene.rays.size();) {
                std::size_t end = first;
                std::vector<Ray> rays;
                // Only neighbours are grouped: intervals A A B A make batches of 2, 1 and 1 rays.
                // Comparing bits makes a NaN bound equal to itself, so a group holds at least its
                // first ray and the outer loop always advances; with == a NaN would leave the
                // group empty and the loop stuck.
                while (end < scene.rays.size() && same_bits(scene.rays[end].t_min, scene.rays[first].t_min) &&
                       same_bits(scene.rays[end].t_max, scene.rays[first].t_max)) {
                    rays.push_back(scene.rays[end++].ray);
                }
                std::vector<Hit> hits(rays.size(), sentinel_hit);
                std::vector<std::size_t> index(rays.size(), untouched_index);
                // -1 is neither a hit nor a miss, so a ray the batch skipped cannot pass for a
                // miss.
                std::vector<int> found(rays.size(), -1);
                geometry::closest_hit(rays.data(), rays.size(), scene.spheres.data(), scene.spheres.size(),
                                      scene.rays[first].t_min, scene.rays[first].t_max, hits.data(),
                                      index.data(), found.data());
                for (std::size_t i = 0; i < rays.size(); ++i) {
                    // Results are numbered from the start of the group, so first + i leads back to
                    // the ray's own line.
                    const std::string diff = closest_differences(scene.rays[first + i], found[i], hits[i], index[i]);
                    if (!diff.empty() && ++failures <= 20) {
                        ADD_FAILURE() << diff;
                    }
                }
                first = end;
            }
        }
    });
    EXPECT_EQ(0, failures);
}

}  // namespace
