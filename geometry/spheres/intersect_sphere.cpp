/*
 * Intersects one ray with one sphere: unusable inputs return 0 before any arithmetic, and `hit` is
 * written only when 1 is returned.
 */
#include <cstddef>

#include "geometry/spheres.hpp"
#include "geometry/spheres/sphere_quadratic.hpp"
#include "geometry/spheres/validity.hpp"

namespace geometry {

int intersect_sphere(const Ray& ray, const Sphere& sphere, float t_min, float t_max, Hit& hit) {
    if (!detail::valid_ray(ray) || !detail::valid_sphere(sphere) || !detail::valid_interval(t_min, t_max)) {
        return 0;
    }
    const detail::SphereQuadratic q = detail::sphere_quadratic(ray, sphere);
    double t = 0.0;
    bool far_root = false;
    // With roots 2 and 4, the interval (2, 5) gives t = 4 as the far root, since both bounds are
    // exclusive.
    if (!detail::root_in(q, t_min, t_max, t, far_root)) {
        return 0;
    }
    hit = detail::sphere_hit(ray, q, t, far_root);
    return 1;
}

}  // namespace geometry
