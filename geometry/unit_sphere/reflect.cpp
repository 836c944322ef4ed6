#include "geometry/numeric/rounding.hpp"
#include "geometry/numeric/vec3.hpp"
#include "geometry/unit_sphere.hpp"
#include "geometry/unit_sphere/quadratic.hpp"

namespace geometry {

namespace {

// The reflection at parameter t, NaNs as the arithmetic made them.
Ray reflection(const Ray& ray, float t) {
    using detail::to_single;
    // Step: hit point P, which is also the outward normal of the unit sphere.
    const Vec3 p = detail::point_at(ray, t);
    // Step: V, the incoming direction reversed, and k = N.V.
    const Vec3 v{-ray.direction.x, -ray.direction.y, -ray.direction.z};
    const float k = detail::dot3(p, v);
    // Step: mirror, R = 2(N.V)N - V.
    return Ray{
        p, {to_single(2.0 * p.x * k - v.x), to_single(2.0 * p.y * k - v.y), to_single(2.0 * p.z * k - v.z)}};
}

}  // namespace

void reflect_at(const Ray& ray, float t, Ray& out) {
    const Ray r = reflection(ray, t);
    out.origin = detail::canonical(r.origin);
    out.direction = detail::canonical(r.direction);
}

int reflect_on_sphere(const Ray& ray, Ray& out) {
    float t = 0.0F;
    if (!detail::first_hit(ray, t)) {
        return 0;
    }
    // A hit comes from a finite ray at a finite t with |d|^2 < 2^128: every
    // component is finite, so there is no NaN to make canonical.
    out = reflection(ray, t);
    return 1;
}

}  // namespace geometry
