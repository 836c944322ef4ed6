#pragma once

#include "geometry/geometry.hpp"

namespace geometry::detail {

// |origin + t*direction|^2 = 1 written as a*t^2 + b*t + c = 0, with its
// discriminant; each coefficient rounded to float when formed.
struct Quadratic {
    float a, b, c, disc;
};

Quadratic quadratic_of(const Ray& ray);

// The float nearest the square root of a float (for disc > 0).
float square_root(float x);

// The parameter of the first hit at a finite t > 0: true and `t` written, or
// false and `t` untouched.  intersect_sphere and reflect_on_sphere both go
// through here, so they always agree.
bool first_hit(const Ray& ray, float& t);

}  // namespace geometry::detail
