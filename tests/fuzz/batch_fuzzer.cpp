// libFuzzer target: rays from the input (six floats each, least significant
// byte first, up to 64 rays), through the batch routines with each Highway
// target compiled in and run by this processor forced in turn, compared bit
// for bit, NaNs included, with the one-ray routines: counts, hit flags, the
// points and rays written where there is a hit, the records left untouched
// where there is none, and the reflections done in place.  Then the same rays
// sent from the first one's origin (a fan, as from a camera) through the
// batch closest_hit, against spheres centred at the rays' tips (origin plus
// direction) with a quarter of the direction's y as radii, compared with the
// one-ray closest_hit.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <hwy/targets.h>

#include "fuzz_input.hpp"
#include "geometry/lanes/probes.hpp"
#include "geometry/geometry.hpp"

namespace {

using fuzz_input::float_from_bytes;
using fuzz_input::ray_sentinel;
using fuzz_input::same_bytes;
using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;
using geometry::Vec3;

constexpr std::size_t max_rays = 64;

[[noreturn]] void differ(const char* routine, std::size_t i, std::int64_t target) {
    std::fprintf(stderr, "batch %s differs from the one-ray routine at ray %zu on %s\n", routine, i,
                 hwy::TargetName(target));
    std::abort();
}

// What one pair of one-ray routines gives for each ray.
template <typename Output>
struct Expected {
    std::vector<int> hits;
    std::vector<Output> out;
};

template <typename Output>
Expected<Output> one_ray(const std::vector<Ray>& rays, const Output& untouched, int (*routine)(const Ray&, Output&)) {
    Expected<Output> e{std::vector<int>(rays.size()), std::vector<Output>(rays.size(), untouched)};
    for (std::size_t i = 0; i < rays.size(); ++i) {
        e.hits[i] = routine(rays[i], e.out[i]);
    }
    return e;
}

template <typename Output>
void compare(const char* name, std::int64_t target, const std::vector<Ray>& rays, const Output& untouched,
             const Expected<Output>& e, void (*batch)(const Ray*, std::size_t, Output*, int*)) {
    std::vector<Output> out(rays.size(), untouched);
    std::vector<int> hits(rays.size(), -1);
    batch(rays.data(), rays.size(), out.data(), hits.data());
    for (std::size_t i = 0; i < rays.size(); ++i) {
        if (hits[i] != e.hits[i] || !same_bytes(out[i], e.out[i])) {
            differ(name, i, target);
        }
    }
}

// The reflection written over the rays themselves: a ray without a hit stays.
void compare_in_place(const char* name, std::int64_t target, const std::vector<Ray>& rays, const Expected<Ray>& e,
                      void (*batch)(const Ray*, std::size_t, Ray*, int*)) {
    std::vector<Ray> in_place = rays;
    std::vector<int> hits(rays.size(), -1);
    batch(in_place.data(), rays.size(), in_place.data(), hits.data());
    for (std::size_t i = 0; i < rays.size(); ++i) {
        if (hits[i] != e.hits[i] || !same_bytes(in_place[i], e.hits[i] == 1 ? e.out[i] : rays[i])) {
            differ(name, i, target);
        }
    }
}

// The one-ray closest_hit of each ray, and the batch on the current target.
struct Closest {
    std::vector<int> found;
    std::vector<Hit> hits;
    std::vector<std::size_t> index;
};

// The first ray on which two results differ, or the number of rays.
std::size_t first_difference(const Closest& a, const Closest& b) {
    std::size_t i = 0;
    while (i < a.found.size() && a.found[i] == b.found[i] && a.index[i] == b.index[i] &&
           same_bytes(a.hits[i], b.hits[i])) {
        ++i;
    }
    return i;
}

Closest closest_one_ray(const std::vector<Ray>& rays, const std::vector<Sphere>& spheres, const Hit& untouched) {
    Closest c{std::vector<int>(rays.size()), std::vector<Hit>(rays.size(), untouched),
              std::vector<std::size_t>(rays.size(), 7)};
    for (std::size_t i = 0; i < rays.size(); ++i) {
        c.found[i] =
            geometry::closest_hit(rays[i], spheres.data(), spheres.size(), 0.0F, HUGE_VALF, c.hits[i], c.index[i]);
    }
    return c;
}

Closest closest_batch(const std::vector<Ray>& rays, const std::vector<Sphere>& spheres, const Hit& untouched) {
    Closest c{std::vector<int>(rays.size(), -1), std::vector<Hit>(rays.size(), untouched),
              std::vector<std::size_t>(rays.size(), 7)};
    geometry::closest_hit(rays.data(), rays.size(), spheres.data(), spheres.size(), 0.0F, HUGE_VALF, c.hits.data(),
                          c.index.data(), c.found.data());
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Ray> rays(std::min(size / sizeof(Ray), max_rays));
    for (std::size_t i = 0; i < rays.size(); ++i) {
        float v[6];
        for (std::size_t c = 0; c < 6; ++c) {
            v[c] = float_from_bytes(data + sizeof(Ray) * i + 4 * c);
        }
        rays[i] = Ray{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
    }
    const Ray sentinel = ray_sentinel();
    std::vector<int> counts(rays.size());
    for (std::size_t i = 0; i < rays.size(); ++i) {
        counts[i] = geometry::count_intersections(rays[i]);
    }
    const auto points = one_ray(rays, sentinel.origin, geometry::intersect_sphere);
    const auto reflected = one_ray(rays, sentinel, geometry::reflect_on_sphere);
    const auto surface_points = one_ray(rays, sentinel.origin, geometry::intersect_from_surface);
    const auto surface_reflected = one_ray(rays, sentinel, geometry::reflect_from_surface);

    std::vector<Ray> fan = rays;
    std::vector<Sphere> spheres;
    for (Ray& ray : fan) {
        const Vec3 tip{ray.origin.x + ray.direction.x, ray.origin.y + ray.direction.y, ray.origin.z + ray.direction.z};
        spheres.push_back({tip, std::fabs(ray.direction.y) * 0.25F});
        ray.origin = rays[0].origin;
    }
    const Hit untouched = fuzz_input::hit_sentinel();
    const Closest closest = closest_one_ray(fan, spheres, untouched);

    const std::int64_t runnable = geometry::detail::batch_targets() & hwy::SupportedTargets();
    for (std::int64_t rest = runnable; rest != 0; rest &= rest - 1) {
        const std::int64_t target = rest & -rest;
        hwy::SetSupportedTargetsForTest(target);
        std::vector<int> batch_counts(rays.size(), -1);
        geometry::count_intersections(rays.data(), rays.size(), batch_counts.data());
        if (batch_counts != counts) {
            differ("count_intersections", 0, target);
        }
        compare("intersect_sphere", target, rays, sentinel.origin, points, geometry::intersect_sphere);
        compare("reflect_on_sphere", target, rays, sentinel, reflected, geometry::reflect_on_sphere);
        compare("intersect_from_surface", target, rays, sentinel.origin, surface_points,
                geometry::intersect_from_surface);
        compare("reflect_from_surface", target, rays, sentinel, surface_reflected, geometry::reflect_from_surface);
        compare_in_place("reflect_on_sphere in place", target, rays, reflected, geometry::reflect_on_sphere);
        compare_in_place("reflect_from_surface in place", target, rays, surface_reflected,
                         geometry::reflect_from_surface);
        const std::size_t differs = first_difference(closest_batch(fan, spheres, untouched), closest);
        if (differs < fan.size()) {
            differ("closest_hit on a fan", differs, target);
        }
    }
    hwy::SetSupportedTargetsForTest(0);
    return 0;
}
