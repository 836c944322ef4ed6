/*
 * The public dot product, built on the detail helpers.
 */
#include "geometry/geometry.hpp"
#include "geometry/numeric.hpp"

namespace geometry {

// canonical runs last, on the finished sum.
float dot(const Vec3& a, const Vec3& b) { return detail::canonical(detail::dot3(a, b)); }

}  // namespace geometry
