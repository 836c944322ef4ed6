#pragma once

#include <cmath>
#include <limits>

#include "geometry/numeric/rounding.hpp"
#include "geometry/records.hpp"

// A ray against a sphere anywhere, evaluated in double from the float inputs
// and rounded once per output.  Shared by intersect_sphere and closest_hit;
// the batch kernel (lanes/sphere_quadratic-inl.h) repeats these steps with the
// same names, lane by lane.
//
// For finite float inputs no intermediate overflows or comes near double's
// subnormals (float products are exact in double, |t*d| <= 2|f| for either
// root, nonzero squares stay above 2^-800), so each operation below is one
// IEEE double rounding.
namespace geometry::detail {

// |f + t*d|^2 = r^2 with f = o - c, written as a*t^2 - 2*b*t + c = 0, and its
// quarter discriminant b^2 - a*c.
struct SphereQuadratic {
    double fx, fy, fz;  // the origin's offset from the centre
    double a, b, c, disc;
};

inline SphereQuadratic sphere_quadratic(const Ray& ray, const Sphere& sphere) {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    const Vec3& k = sphere.center;
    const double r2 = double{sphere.radius} * sphere.radius;  // exact
    SphereQuadratic q{};
    // Step: offset of the origin from the centre.
    q.fx = double{o.x} - k.x;
    q.fy = double{o.y} - k.y;
    q.fz = double{o.z} - k.z;
    // Step: coefficients.
    q.a = (double{d.x} * d.x + double{d.y} * d.y) + double{d.z} * d.z;
    q.b = -((q.fx * d.x + q.fy * d.y) + q.fz * d.z);
    q.c = ((q.fx * q.fx + q.fy * q.fy) + q.fz * q.fz) - r2;
    // Step: discriminant as a*r^2 - |f x d|^2 (Lagrange's identity), which
    // does not cancel the way b^2 - a*c does for a ray far from the sphere.
    const double xx = q.fy * d.z - q.fz * d.y;
    const double xy = q.fz * d.x - q.fx * d.z;
    const double xz = q.fx * d.y - q.fy * d.x;
    q.disc = q.a * r2 - ((xx * xx + xy * xy) + xz * xz);
    return q;
}

// The two roots, near <= far, of a quadratic with disc >= 0.
inline void sphere_roots(const SphereQuadratic& q, double& near, double& far) {
    // Step: the stable root pair; q_root has the sign of b, so it never cancels.
    const double s = std::sqrt(q.disc);
    const double q_root = q.b + std::copysign(s, q.b);
    const double t1 = q_root / q.a;
    const double t2 = q_root == 0.0 ? t1 : q.c / q_root;  // b = disc = 0: a double root at 0
    near = t1 < t2 ? t1 : t2;
    far = t1 < t2 ? t2 : t1;
}

// The first root with t_min < t < t_max: true with `t` and whether it is the
// far root, or false.
inline bool root_in(const SphereQuadratic& q, double t_min, double t_max, double& t, bool& far_root) {
    if (!(q.disc >= 0.0)) {
        return false;
    }
    double near = 0.0;
    double far = 0.0;
    sphere_roots(q, near, far);
    // Step: the first root inside the open interval.
    if (t_min < near && near < t_max) {
        t = near;
        far_root = false;
        return true;
    }
    if (t_min < far && far < t_max) {
        t = far;
        far_root = true;
        return true;
    }
    return false;
}

// The hit at the double t of one of the roots.
inline Hit sphere_hit(const Ray& ray, const SphereQuadratic& q, double t, bool far_root) {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    // Step: point, o + t*d, rounded once per component.
    Hit hit{};
    hit.t = to_single(t);
    hit.point = Vec3{to_single(o.x + t * d.x), to_single(o.y + t * d.y), to_single(o.z + t * d.z)};
    // Step: normal, the point's offset from the centre made unit.
    const double nx = q.fx + t * d.x;
    const double ny = q.fy + t * d.y;
    const double nz = q.fz + t * d.z;
    double length = std::sqrt((nx * nx + ny * ny) + nz * nz);
    if (length > 0.0) {
        hit.normal = Vec3{to_single(nx / length), to_single(ny / length), to_single(nz / length)};
        return hit;
    }
    // A sphere below the resolution of its offset in double: the point lands
    // on the centre, and the normal is the limit, against the ray at the near
    // root and along it at the far one.
    length = far_root ? std::sqrt(q.a) : -std::sqrt(q.a);
    hit.normal = Vec3{to_single(d.x / length), to_single(d.y / length), to_single(d.z / length)};
    return hit;
}

}  // namespace geometry::detail
