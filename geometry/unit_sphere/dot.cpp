/*
 * Forms the dot product, then puts a NaN result in canonical form.
 */
#include "geometry/numeric/rounding.hpp"
#include "geometry/numeric/vec3.hpp"
#include "geometry/unit_sphere.hpp"

namespace geometry {

float dot(const Vec3& a, const Vec3& b) { return detail::canonical(detail::dot3(a, b)); }

}  // namespace geometry
