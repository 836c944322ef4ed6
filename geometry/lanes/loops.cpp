// The batch routines where Highway is not available: the one-ray routines,
// ray after ray.  Each reads its whole ray before it writes, so `out` may be
// `rays`.

#include <cstddef>
#include <cstdint>

#include "geometry/records.hpp"
#include "geometry/spheres.hpp"
#include "geometry/spheres/interval.hpp"
#include "geometry/unit_sphere.hpp"

namespace geometry {

namespace {

// out[i] and found[i] from routine(rays[i], out[i]), ray after ray.
template <typename Output>
void ray_after_ray(const Ray* rays, std::size_t n, Output* out, int* found,
                   int (*routine)(const Ray&, Output&)) {
    for (std::size_t i = 0; i < n; ++i) {
        // Where out is rays, both arguments refer to the same Ray, and later rays are still
        // unread. An out shifted forward against rays would overwrite rays before their turn.
        found[i] = routine(rays[i], out[i]);
    }
}

// closest_hit and occluded, ray after ray, each over its interval as Bound
// reads it (spheres/interval.hpp).
template <class Bound>
void closest_rays(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, Bound t_min,
                  Bound t_max, Hit* hits, std::size_t* index, int* found) {
    for (std::size_t i = 0; i < n; ++i) {
        // Bound only has to support indexing by ray number, so a plain float array and SameBound
        // both fit. Every ray is tested against the same m spheres.
        found[i] = closest_hit(rays[i], spheres, m, t_min[i], t_max[i], hits[i], index[i]);
    }
}

template <class Bound>
void occluded_rays(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, Bound t_min,
                   Bound t_max, int* found) {
    for (std::size_t i = 0; i < n; ++i) {
        // Unlike closest_rays, this yields only the flag: no hit record or sphere index is
        // written.
        found[i] = occluded(rays[i], spheres, m, t_min[i], t_max[i]);
    }
}

}  // namespace

void count_intersections(const Ray* rays, std::size_t n, int* counts) {
    for (std::size_t i = 0; i < n; ++i) {
        // A single Ray argument selects the one-ray overload, so this is not recursion.
        counts[i] = count_intersections(rays[i]);
    }
}

void intersect_sphere(const Ray* rays, std::size_t n, Vec3* points, int* found) {
    // The name is overloaded; the function pointer parameter of ray_after_ray picks the one-ray
    // version, with Output deduced as Vec3 from points.
    ray_after_ray(rays, n, points, found, intersect_sphere);
}

void reflect_on_sphere(const Ray* rays, std::size_t n, Ray* out, int* found) {
    // Output is Ray here, which is what lets input and output share one array.
    ray_after_ray(rays, n, out, found, reflect_on_sphere);
}

void intersect_from_surface(const Ray* rays, std::size_t n, Vec3* points, int* found) {
    ray_after_ray(rays, n, points, found, intersect_from_surface);
}

void reflect_from_surface(const Ray* rays, std::size_t n, Ray* out, int* found) {
    ray_after_ray(rays, n, out, found, reflect_from_surface);
}

void closest_hit(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min,
                 float t_max, Hit* hits, std::size_t* index, int* found) {
    // A bare float cannot be indexed, so each bound is wrapped to be read as t_min[i] and
    // t_max[i].
    closest_rays(rays, n, spheres, m, detail::SameBound{t_min}, detail::SameBound{t_max}, hits, index, found);
}

void closest_hit(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, const float* t_min,
                 const float* t_max, Hit* hits, std::size_t* index, int* found) {
    // The pointers serve as Bound directly: ray i reads entry i, so both arrays need n entries.
    closest_rays(rays, n, spheres, m, t_min, t_max, hits, index, found);
}

void occluded(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min, float t_max,
              int* found) {
    occluded_rays(rays, n, spheres, m, detail::SameBound{t_min}, detail::SameBound{t_max}, found);
}

void occluded(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, const float* t_min,
              const float* t_max, int* found) {
    // With n = 0 the loop never runs, and neither the interval arrays nor found is accessed.
    occluded_rays(rays, n, spheres, m, t_min, t_max, found);
}

}  // namespace geometry
