#include "shade.hpp"

#include <cmath>

#include "vec3d.hpp"

namespace scene {

namespace {

using geometry::Ray;
using geometry::Vec3;

// A direction uniformly on the unit sphere: points drawn in the cube [-1, 1)^3
// until one falls inside the ball (but not at its centre), then made unit.
Vec3d random_unit(Random& random) {
    for (;;) {
        // Step: 2u - 1 of a 24-bit u is exact in double.
        const double x = 2.0 * random.uniform() - 1.0;
        const double y = 2.0 * random.uniform() - 1.0;
        const double z = 2.0 * random.uniform() - 1.0;
        const double length2 = (x * x + y * y) + z * z;
        if (length2 > 1e-6 && length2 <= 1.0) {
            const double length = std::sqrt(length2);
            return {x / length, y / length, z / length};
        }
    }
}

}  // namespace

Color sky(const Ray& ray) {
    const Vec3& d = ray.direction;
    // Step: the height of the unit direction, from -1 to 1, mapped to [0, 1].
    const double length = std::sqrt((double{d.x} * d.x + double{d.y} * d.y) + double{d.z} * d.z);
    const double k = 0.5 * (d.y / length + 1.0);
    // Step: linear blend from white straight down to blue straight up.
    const Color nadir{1.0, 1.0, 1.0};
    const Color zenith{0.5, 0.7, 1.0};
    return {nadir.r + (zenith.r - nadir.r) * k, nadir.g + (zenith.g - nadir.g) * k,
            nadir.b + (zenith.b - nadir.b) * k};
}

void scatter(const Ray& ray, const geometry::Hit& hit, const Material& material, Random& random, Ray& out,
             Color& attenuation) {
    attenuation = material.albedo;
    // The reflected ray's origin is moved off the surface to the side the ray
    // came from: a diffuse ray leaves from there too.
    geometry::reflect_at(ray, hit, out);
    if (material.surface == Surface::mirror) {
        return;
    }
    // Step: the normal on the side the ray came from.
    const Vec3& d = ray.direction;
    const Vec3& n = hit.normal;
    const double facing = (double{d.x} * n.x + double{d.y} * n.y) + double{d.z} * n.z;
    const double side = facing > 0.0 ? -1.0 : 1.0;
    // Step: that normal plus a random unit vector, rounded once per component;
    // where they nearly cancel, the normal alone.
    const Vec3d u = random_unit(random);
    const double x = side * n.x + u.x;
    const double y = side * n.y + u.y;
    const double z = side * n.z + u.z;
    if ((x * x + y * y) + z * z < 1e-12) {
        out.direction = Vec3{static_cast<float>(side * n.x), static_cast<float>(side * n.y),
                             static_cast<float>(side * n.z)};
        return;
    }
    out.direction = Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

}  // namespace scene
