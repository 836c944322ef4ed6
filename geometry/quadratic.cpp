#include "geometry/quadratic.hpp"

#include <cmath>

#include "geometry/numeric.hpp"

namespace geometry::detail {

Quadratic quadratic_of(const Ray& ray) {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    Quadratic q{};
    // Step: coefficients; float products are exact in double, each sum rounds.
    q.a = to_single((double{d.x} * d.x + double{d.y} * d.y) + double{d.z} * d.z);
    q.b = to_single(2.0 * ((double{d.x} * o.x + double{d.y} * o.y) + double{d.z} * o.z));
    q.c = to_single(((double{o.x} * o.x + double{o.y} * o.y) + double{o.z} * o.z) - 1.0);
    // Step: discriminant from the rounded coefficients.
    q.disc = to_single(double{q.b} * q.b - double{q.c} * (4.0 * q.a));
    return q;
}

// The double square root is correctly rounded, and rounding it again to float
// gives the correctly rounded float square root: a double carries more than
// 2*24+2 bits, so the second rounding cannot meet a tie.
float square_root(float x) { return to_single(std::sqrt(double{x})); }

namespace {

// A direction of zero length gives t = 0/0 or x/0: a hit needs a finite t
// ahead of the origin.
bool admissible(float t) { return std::isfinite(t) && t > 0.0F; }

}  // namespace

bool first_hit(const Ray& ray, float& t) {
    const Quadratic q = quadratic_of(ray);
    if (q.disc > 0.0F) {
        // Step: two roots, nearer first.
        const float s = square_root(q.disc);
        const float near = to_single(((-double{q.b} - s) * 0.5) / q.a);
        if (admissible(near)) {
            t = near;
            return true;
        }
        const float far = to_single(((double{s} - q.b) * 0.5) / q.a);
        if (admissible(far)) {
            t = far;
            return true;
        }
        return false;
    }
    if (q.disc == 0.0F) {
        // Step: tangent line, one double root.
        const float touch = to_single((-double{q.b} * 0.5) / q.a);
        if (admissible(touch)) {
            t = touch;
            return true;
        }
    }
    return false;
}

}  // namespace geometry::detail
