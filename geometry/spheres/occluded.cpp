#include <cstddef>

#include "geometry/spheres.hpp"
#include "geometry/spheres/sphere_quadratic.hpp"
#include "geometry/spheres/validity.hpp"

namespace geometry {

int occluded(const Ray& ray, const Sphere* spheres, std::size_t m, float t_min, float t_max) {
    if (!detail::valid_ray(ray) || !detail::valid_interval(t_min, t_max)) {
        return 0;
    }
    // Step: the first sphere with a root inside the interval.  closest_hit's
    // interval only closes after its first such sphere, so it finds a hit
    // exactly when one exists.
    for (std::size_t i = 0; i < m; ++i) {
        double t = 0.0;
        bool far_root = false;
        if (detail::valid_sphere(spheres[i]) &&
            detail::root_in(detail::sphere_quadratic(ray, spheres[i]), t_min, t_max, t, far_root)) {
            return 1;
        }
    }
    return 0;
}

}  // namespace geometry
