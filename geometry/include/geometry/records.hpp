#pragma once

// The records every routine reads and writes: plain single-precision floats,
// no invariants enforced, so that arrays of them can be passed as they are.

namespace geometry {

// A point or a direction.
struct Vec3 {
    float x, y, z;
};

// origin + t * direction for t > 0; the direction need not be a unit vector
// and is never normalised.
struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// A sphere anywhere: a centre and a radius.
struct Sphere {
    Vec3 center;
    float radius;
};

// Where a ray meets a sphere.  normal: unit length, pointing out of the sphere.
struct Hit {
    float t;
    Vec3 point;
    Vec3 normal;
};

}  // namespace geometry
