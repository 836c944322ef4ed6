#include "geometry/geometry.hpp"
#include "geometry/numeric.hpp"
#include "geometry/quadratic.hpp"

namespace geometry {

void reflect_at(const Ray& ray, float t, Ray& out) {
    using detail::to_single;
    // Step: hit point P, which is also the outward normal of the unit sphere.
    const Vec3 p = detail::point_at(ray, t);
    // Step: V, the incoming direction reversed, and k = N.V.
    const Vec3 v{-ray.direction.x, -ray.direction.y, -ray.direction.z};
    const float k = detail::dot3(p, v);
    // Step: mirror, R = 2(N.V)N - V.
    out.origin = p;
    using detail::canonical;
    out.direction = Vec3{canonical(to_single(2.0 * p.x * k - v.x)), canonical(to_single(2.0 * p.y * k - v.y)),
                         canonical(to_single(2.0 * p.z * k - v.z))};
}

int reflect_on_sphere(const Ray& ray, Ray& out) {
    float t = 0.0F;
    if (!detail::first_hit(ray, t)) {
        return 0;
    }
    reflect_at(ray, t, out);
    return 1;
}

}  // namespace geometry
