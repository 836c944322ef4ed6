#include <cmath>

#include "geometry/numeric/rounding.hpp"
#include "geometry/numeric/vec3.hpp"
#include "geometry/spheres.hpp"

namespace geometry {

namespace {

// The side the ray arrives from: inside when it runs out through the surface,
// d.n > 0, steeper than 2^-21 rad.  Within that of the tangent plane the
// rounded normal cannot tell the sides apart, and such a ray is taken as
// arriving from outside.
constexpr double inside_margin = 0x1p-42;  // on (d.n)^2 against |d|^2, |n| = 1

// The origin moves 2^-21 * max|P_i| along the normal: more than the rounding
// of P and of the moved origin together (at most 2 * sqrt(3) * 2^-24 * max|P_i|
// across the surface), so the reflected ray starts strictly on its side.
constexpr double nudge_scale = 0x1p-21;

}  // namespace

void reflect_at(const Ray& ray, const Hit& hit, Ray& out) {
    using detail::to_single;
    const Vec3& d = ray.direction;
    const Vec3& p = hit.point;
    const Vec3& n = hit.normal;
    // Step: the side the ray arrives from (float products are exact in double).
    const double k = (double{d.x} * n.x + double{d.y} * n.y) + double{d.z} * n.z;
    const double dd = (double{d.x} * d.x + double{d.y} * d.y) + double{d.z} * d.z;
    const bool from_inside = k > 0.0 && k * k > inside_margin * dd;
    // Step: origin, moved off the surface to the side the reflected ray leaves into.
    const float scale = std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z)));
    const double nudge = (from_inside ? -nudge_scale : nudge_scale) * scale;  // exact
    const Vec3 origin{to_single(p.x + nudge * n.x), to_single(p.y + nudge * n.y),
                      to_single(p.z + nudge * n.z)};
    // Step: direction mirrored about the normal, keeping the length of d.
    const Vec3 direction = detail::mirrored(d, n);
    out.origin = detail::canonical(origin);
    out.direction = direction;
}

}  // namespace geometry
