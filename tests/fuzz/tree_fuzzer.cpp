// libFuzzer target for the tree: from the input, a t interval, then up to 48
// spheres and up to 16 rays (two floats, then the byte 0..48 giving the
// number of spheres, four floats a sphere, six a ray, least significant byte
// first).  Spheres are repeated and scaled copies of the input's few too, so
// that ties, shared centres and more than one leaf come up; each ray is
// followed by three a float away in direction, so that the batches send
// them down as a group.  The tree is checked as built, and again with
// spheres no ray can hit after the others, so that it is too large to
// answer its batches through the array's.  On every Highway target the
// processor runs, forced in turn:
// - closest_hit over a SphereTree gives closest_hit over the array's bits:
//   found, hit (untouched on 0) and index;
// - occluded is 1 exactly where a hit is found;
// - the batch closest_hit and occluded give the one-ray results.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#if RAYSPHERE_BATCH_HIGHWAY
#include <hwy/targets.h>

#include "geometry/lanes/probes.hpp"
#endif

#include "fuzz_input.hpp"
#include "geometry/geometry.hpp"
#include "geometry/tree/tree_data.hpp"

namespace {

using fuzz_input::float_from_bytes;
using fuzz_input::require;
using fuzz_input::same_bytes;
using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;

void check(const std::vector<Sphere>& spheres, const std::vector<Ray>& rays, const geometry::SphereTree& tree,
           float t_min, float t_max) {
    const Hit sentinel = fuzz_input::hit_sentinel();
    const std::size_t n = rays.size();
    std::vector<Hit> hits(n, sentinel);
    std::vector<std::size_t> index(n, 777);
    std::vector<int> found(n, -1);
    std::vector<int> blocked(n, -1);
    geometry::closest_hit(rays.data(), n, tree, t_min, t_max, hits.data(), index.data(), found.data());
    geometry::occluded(rays.data(), n, tree, t_min, t_max, blocked.data());
    for (std::size_t i = 0; i < n; ++i) {
        Hit expected = sentinel;
        std::size_t expected_index = 777;
        const int loop =
            geometry::closest_hit(rays[i], spheres.data(), spheres.size(), t_min, t_max, expected, expected_index);
        Hit hit = sentinel;
        std::size_t k = 777;
        const int one = geometry::closest_hit(rays[i], tree, t_min, t_max, hit, k);
        require(one == loop && same_bytes(hit, expected) && k == expected_index, "tree closest_hit = loop");
        require(geometry::occluded(rays[i], tree, t_min, t_max) == loop, "occluded = found");
        require(found[i] == loop && same_bytes(hits[i], expected) && index[i] == expected_index,
                "batch tree closest_hit = loop");
        require(blocked[i] == loop, "batch occluded = found");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    const float t_min = float_from_bytes(data);
    const float t_max = float_from_bytes(data + 4);
    const std::size_t m = data[8] % 49;
    std::size_t at = 9;
    std::vector<Sphere> spheres;
    for (std::size_t i = 0; i < m && at + 16 <= size; ++i, at += 16) {
        spheres.push_back({{float_from_bytes(data + at), float_from_bytes(data + at + 4), float_from_bytes(data + at + 8)},
                           float_from_bytes(data + at + 12)});
    }
    std::vector<Ray> rays;
    constexpr float up = std::numeric_limits<float>::infinity();
    for (; rays.size() < 64 && at + 24 <= size; at += 24) {
        const Ray ray{
            {float_from_bytes(data + at), float_from_bytes(data + at + 4), float_from_bytes(data + at + 8)},
            {float_from_bytes(data + at + 12), float_from_bytes(data + at + 16),
             float_from_bytes(data + at + 20)}};
        const geometry::Vec3 d = ray.direction;
        rays.push_back(ray);
        rays.push_back({ray.origin, {std::nextafter(d.x, up), d.y, d.z}});
        rays.push_back({ray.origin, {d.x, std::nextafter(d.y, up), d.z}});
        rays.push_back({ray.origin, {d.x, d.y, std::nextafter(d.z, -up)}});
    }
    // Step: copies of the input's spheres, exact and scaled by powers of two
    // (exact too), so that ties and neighbours fill several leaves.
    const std::size_t given = spheres.size();
    for (std::size_t i = 0; i < given; ++i) {
        const Sphere s = spheres[i];
        spheres.push_back(s);
        spheres.push_back({{s.center.x * 2.0F, s.center.y * 2.0F, s.center.z * 2.0F}, s.radius * 2.0F});
        spheres.push_back({s.center, s.radius * 0.5F});
    }
    const geometry::SphereTree tree(spheres.data(), spheres.size());
    require(tree.size() == spheres.size(), "size() is m");
    std::vector<Sphere> padded = spheres;
    padded.resize(std::max(padded.size(), geometry::tree::array_crossover + 1),
                  Sphere{{0.0F, 0.0F, 0.0F}, -1.0F});
    const geometry::SphereTree large(padded.data(), padded.size());
#if RAYSPHERE_BATCH_HIGHWAY
    const std::int64_t runnable = geometry::detail::batch_targets() & hwy::SupportedTargets();
    for (std::int64_t rest = runnable; rest != 0; rest &= rest - 1) {
        hwy::SetSupportedTargetsForTest(rest & -rest);
        check(spheres, rays, tree, t_min, t_max);
        check(padded, rays, large, t_min, t_max);
    }
    hwy::SetSupportedTargetsForTest(0);
#else
    check(spheres, rays, tree, t_min, t_max);
    check(padded, rays, large, t_min, t_max);
#endif
    return 0;
}
