// The batch routines where Highway is not available: the one-ray routines,
// ray after ray.  Each reads its whole ray before it writes, so `out` may be
// `rays`.

#include <cstddef>
#include <cstdint>

#include "geometry/batch_targets.hpp"
#include "geometry/geometry.hpp"

namespace geometry {

namespace detail {

std::int64_t batch_targets() { return 0; }

}  // namespace detail

void count_intersections(const Ray* rays, std::size_t n, int* counts) {
    for (std::size_t i = 0; i < n; ++i) {
        counts[i] = count_intersections(rays[i]);
    }
}

void intersect_sphere(const Ray* rays, std::size_t n, Vec3* points, int* hits) {
    for (std::size_t i = 0; i < n; ++i) {
        hits[i] = intersect_sphere(rays[i], points[i]);
    }
}

void reflect_on_sphere(const Ray* rays, std::size_t n, Ray* out, int* hits) {
    for (std::size_t i = 0; i < n; ++i) {
        hits[i] = reflect_on_sphere(rays[i], out[i]);
    }
}

void intersect_from_surface(const Ray* rays, std::size_t n, Vec3* points, int* hits) {
    for (std::size_t i = 0; i < n; ++i) {
        hits[i] = intersect_from_surface(rays[i], points[i]);
    }
}

void reflect_from_surface(const Ray* rays, std::size_t n, Ray* out, int* hits) {
    for (std::size_t i = 0; i < n; ++i) {
        hits[i] = reflect_from_surface(rays[i], out[i]);
    }
}

}  // namespace geometry
