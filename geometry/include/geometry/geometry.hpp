#pragma once

// raysphere: rays against spheres in single precision, with results that are
// identical bit for bit on every build.  No routine keeps state, allocates or
// prints; outputs go to the records the caller passes.
//
// The one header to include.  Its families:
//   unit_sphere.hpp  the unit sphere, a rounding to float at every step;
//   spheres.hpp      spheres anywhere, evaluated in double, rounded once;
//   sphere_tree.hpp  a tree over many spheres, with the answers of spheres.hpp.

#include "geometry/records.hpp"
#include "geometry/sphere_tree.hpp"
#include "geometry/spheres.hpp"
#include "geometry/unit_sphere.hpp"
