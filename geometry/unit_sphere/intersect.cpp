#include "geometry/numeric/vec3.hpp"
#include "geometry/unit_sphere.hpp"
#include "geometry/unit_sphere/quadratic.hpp"

namespace geometry {

int count_intersections(const Ray& ray) {
    const detail::Quadratic q = detail::quadratic_of(ray);
    if (q.a == 0.0F) {
        return 0;  // a direction of zero length defines no line
    }
    if (q.disc > 0.0F) {
        return 2;
    }
    if (q.disc == 0.0F) {
        return 1;
    }
    return 0;  // negative or NaN
}

int intersect_sphere(const Ray& ray, Vec3& point) {
    float t = 0.0F;
    if (!detail::first_hit(ray, t)) {
        return 0;
    }
    point = detail::point_at(ray, t);
    return 1;
}

}  // namespace geometry
