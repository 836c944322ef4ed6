/*
 * Takes a ray from the unit sphere's surface to its far side; without a far root the output stays
 * untouched.
 */
#include "geometry/unit_sphere/surface.hpp"

#include "geometry/numeric/vec3.hpp"
#include "geometry/unit_sphere.hpp"

namespace geometry {

int intersect_from_surface(const Ray& ray, Vec3& point) {
    float t = 0.0F;
    if (!detail::far_root(ray, t)) {
        return 0;
    }
    point = detail::surface_point(ray, t);
    return 1;
}

int reflect_from_surface(const Ray& ray, Ray& out) {
    float t = 0.0F;
    if (!detail::far_root(ray, t)) {
        return 0;
    }
    // Both results are formed before out is written, so out may be the same object as ray.
    const Vec3 p = detail::surface_point(ray, t);
    const Vec3 r = detail::mirrored(ray.direction, p);
    out.origin = p;
    out.direction = r;
    return 1;
}

}  // namespace geometry
