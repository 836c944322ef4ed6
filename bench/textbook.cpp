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
    const float k = 2.0F * fdot(d, p);
    out.origin = p;
    out.direction = {d.x - k * p.x, d.y - k * p.y, d.z - k * p.z};
    return 1;
}

int closest_hit(const Ray& ray, const geometry::Sphere* spheres, std::size_t n, float t_min, float t_max,
                geometry::Hit& hit, std::size_t& index) {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    const float a = fdot(d, d);
    float nearest = t_max;
    std::size_t best = n;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& c = spheres[i].center;
        const float r = spheres[i].radius;
        const Vec3 oc{o.x - c.x, o.y - c.y, o.z - c.z};
        const float half_b = fdot(oc, d);
        const float discriminant = half_b * half_b - a * (fdot(oc, oc) - r * r);
        if (discriminant < 0.0F) {
            continue;
        }
        const float root = std::sqrt(discriminant);
        float t = (-half_b - root) / a;
        if (t <= t_min || t >= nearest) {
            t = (-half_b + root) / a;
            if (t <= t_min || t >= nearest) {
                continue;
            }
        }
        nearest = t;
        best = i;
    }
    if (best == n) {
        return 0;
    }
    const geometry::Sphere& s = spheres[best];
    hit.t = nearest;
    hit.point = at(ray, nearest);
    hit.normal = {(hit.point.x - s.center.x) / s.radius, (hit.point.y - s.center.y) / s.radius,
                  (hit.point.z - s.center.z) / s.radius};
    index = best;
    return 1;
}

}  // namespace textbook
