#include <cstddef>

#include "geometry/spheres.hpp"
#include "geometry/spheres/sphere_quadratic.hpp"
#include "geometry/spheres/validity.hpp"

namespace geometry {

int closest_hit(const Ray& ray, const Sphere* spheres, std::size_t n, float t_min, float t_max, Hit& hit,
                std::size_t& index) {
    if (!detail::valid_ray(ray) || !detail::valid_interval(t_min, t_max)) {
        return 0;
    }
    // Step: the nearest root over the spheres; the interval closes behind
    // each one found, so a later sphere must be strictly nearer.
    double nearest = t_max;
    std::size_t best = n;
    bool best_far = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!detail::valid_sphere(spheres[i])) {
            continue;
        }
        double t = 0.0;
        bool far_root = false;
        if (detail::root_in(detail::sphere_quadratic(ray, spheres[i]), t_min, nearest, t, far_root)) {
            nearest = t;
            best = i;
            best_far = far_root;
        }
    }
    if (best == n) {
        return 0;
    }
    // Step: the hit on the nearest sphere, formed once.
    hit = detail::sphere_hit(ray, detail::sphere_quadratic(ray, spheres[best]), nearest, best_far);
    index = best;
    return 1;
}

}  // namespace geometry
