#pragma once

// A vector in double precision, for the example's own arithmetic.
struct Vec3d {
    double x, y, z;
};
