#include "geometry/sphere.hpp"

#include <cmath>
#include <cstddef>

#include "geometry/geometry.hpp"
#include "geometry/numeric.hpp"
#include "geometry/surface.hpp"

namespace geometry {

int intersect_sphere(const Ray& ray, const Sphere& sphere, float t_min, float t_max, Hit& hit) {
    if (!detail::valid_ray(ray) || !detail::valid_sphere(sphere) || !detail::valid_interval(t_min, t_max)) {
        return 0;
    }
    const detail::SphereQuadratic q = detail::sphere_quadratic(ray, sphere);
    double t = 0.0;
    bool far_root = false;
    if (!detail::root_in(q, t_min, t_max, t, far_root)) {
        return 0;
    }
    hit = detail::sphere_hit(ray, q, t, far_root);
    return 1;
}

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

void reflect_at(const Ray& ray, const Hit& hit, Ray& out) {
    using detail::to_single;
    const Vec3& d = ray.direction;
    const Vec3& p = hit.point;
    const Vec3& n = hit.normal;
    // Step: the side the ray arrives from (float products are exact in double).
    const double k = (double{d.x} * n.x + double{d.y} * n.y) + double{d.z} * n.z;
    const double dd = (double{d.x} * d.x + double{d.y} * d.y) + double{d.z} * d.z;
    const bool from_inside = k > 0.0 && k * k > detail::inside_margin * dd;
    // Step: origin, moved off the surface to the side the reflected ray leaves into.
    const float scale = std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z)));
    const double nudge = (from_inside ? -detail::nudge_scale : detail::nudge_scale) * scale;  // exact
    const Vec3 origin{to_single(p.x + nudge * n.x), to_single(p.y + nudge * n.y), to_single(p.z + nudge * n.z)};
    // Step: direction mirrored about the normal, keeping the length of d.
    const Vec3 direction = detail::mirrored(d, n);
    out.origin = detail::canonical(origin);
    out.direction = direction;
}

}  // namespace geometry
