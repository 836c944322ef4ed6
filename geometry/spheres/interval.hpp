#pragma once

#include <cstddef>

// How a batch reads ray i's interval: bound[i], from an array of one bound
// per ray (a const float*) or from one bound for every ray (SameBound).  One
// loop serves both, so the forms with scalar bounds are the per-ray ones fed
// with a constant interval.
namespace geometry::detail {

// One bound for every ray.
struct SameBound {
    float value;
    float operator[](std::size_t /* ray */) const { return value; }
};

}  // namespace geometry::detail
