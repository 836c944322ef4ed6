/*
 * Meets a ray with the unit sphere about the origin and can mirror it there. Both entry points
 * share one root finder, and on a miss return 0 with the output unwritten.
 */
#include "textbook.hpp"

#include <cmath>

namespace textbook {

using geometry::Ray;
using geometry::Vec3;

namespace {

float fdot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 at(const Ray& ray, float t) {
    return {ray.origin.x + t * ray.direction.x, ray.origin.y + t * ray.direction.y,
            ray.origin.z + t * ray.direction.z};
}

bool hit(const Ray& ray, float& t) {
    const float a = fdot(ray.direction, ray.direction);
    const float half_b = fdot(ray.origin, ray.direction);
    const float c = fdot(ray.origin, ray.origin) - 1.0F;
    const float discriminant = half_b * half_b - a * c;
    if (discriminant < 0.0F) {
        return false;
    }
    const float root = std::sqrt(discriminant);
    // The near root wins if positive; otherwise the far one, as from inside: origin (0,0,0) with
    // direction (2,0,0) gives -0.5, then 0.5.
    t = (-half_b - root) / a;
    if (t <= 0.0F) {
        t = (-half_b + root) / a;
        if (t <= 0.0F) {
            return false;
        }
    }
    return true;
}

}  // namespace

int intersect_sphere(const Ray& ray, Vec3& point) {
    float t = 0.0F;
    if (!hit(ray, t)) {
        return 0;
    }
    point = at(ray, t);
    return 1;
}

int reflect_on_sphere(const Ray& ray, Ray& out) {
    float t = 0.0F;
    if (!hit(ray, t)) {
        return 0;
    }
    const Vec3 p = at(ray, t);
    const Vec3& d = ray.direction;
    // On the unit sphere p is its own normal, so nothing needs normalizing and d keeps its length
    // up to rounding.
    const float k = 2.0F * fdot(d, p);
    out.origin = p;
    out.direction = {d.x - k * p.x, d.y - k * p.y, d.z - k * p.z};
    return 1;
}

}  // namespace textbook
