#pragma once

#include "geometry/geometry.hpp"
#include "vec3d.hpp"

// A pinhole camera: the ray through a point of the picture, given in
// fractions of its width and height from the top-left corner.
class Camera {
public:
    Camera(const geometry::Vec3& eye, const geometry::Vec3& target, double half_height, double aspect);

    // u across from the left edge, v down from the top edge, both in [0, 1].
    geometry::Ray ray(double u, double v) const;

private:
    geometry::Vec3 eye_;
    Vec3d corner_;  // from the eye to the top-left corner of the image plane
    Vec3d across_;  // from the left edge to the right edge
    Vec3d down_;    // from the top edge to the bottom edge
};
