/*
 * Finds where a ray meets spheres of any center, with t strictly between two bounds. The scan runs
 * the one-sphere test on each sphere in turn and passes the nearest t so far as the upper bound.
 * On 0 both leave the caller's outputs as they were.
 */
#include "textbook_sphere.hpp"

#include <cmath>
#include <cstddef>

namespace textbook {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;
using geometry::Vec3;

namespace {

float fdot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

int intersect_sphere(const Ray& ray, const Sphere& sphere, float t_min, float t_max, Hit& hit) {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    const Vec3& k = sphere.center;
    // Step: the quadratic a*t^2 + 2*half_b*t + c, all in float.
    const Vec3 oc{o.x - k.x, o.y - k.y, o.z - k.z};
    const float a = fdot(d, d);
    const float half_b = fdot(oc, d);
    const float c = fdot(oc, oc) - sphere.radius * sphere.radius;
    const float discriminant = half_b * half_b - a * c;
    if (discriminant < 0.0F) {
        return 0;
    }
    // Step: the near root, then the far one.
    const float root = std::sqrt(discriminant);
    float t = (-half_b - root) / a;
    // The negated form also turns down NaN: a zero direction gives 0/0 here, and both roots fail.
    if (!(t_min < t && t < t_max)) {
        t = (-half_b + root) / a;
        if (!(t_min < t && t < t_max)) {
            return 0;
        }
    }
    // Step: point and normal.
    hit.t = t;
    hit.point = Vec3{o.x + t * d.x, o.y + t * d.y, o.z + t * d.z};
    // Dividing by the radius gives unit length without a square root.
    hit.normal = Vec3{(hit.point.x - k.x) / sphere.radius, (hit.point.y - k.y) / sphere.radius,
                      (hit.point.z - k.z) / sphere.radius};
    return 1;
}

int closest_hit(const Ray& ray, const Sphere* spheres, std::size_t n, float t_min, float t_max, Hit& hit,
                std::size_t& index) {
    int found = 0;
    float nearest = t_max;
    for (std::size_t i = 0; i < n; ++i) {
        Hit candidate{};
        // The bound is strict, so on equal t the earlier sphere stays: hits at 5, 3, 3 give index
        // 1.
        if (textbook::intersect_sphere(ray, spheres[i], t_min, nearest, candidate) == 1) {
            found = 1;
            nearest = candidate.t;
            hit = candidate;
            index = i;
        }
    }
    return found;
}

}  // namespace textbook
