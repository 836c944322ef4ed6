#include "camera.hpp"

#include <cmath>

namespace {

Vec3d unit(const Vec3d& a) {
    const double length = std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z);
    return {a.x / length, a.y / length, a.z / length};
}

Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

Camera::Camera(const geometry::Vec3& eye, const geometry::Vec3& target, double half_height, double aspect)
    : eye_(eye) {
    // Step: an orthonormal frame looking from the eye at the target, y up.
    const Vec3d forward = unit({double{target.x} - eye.x, double{target.y} - eye.y, double{target.z} - eye.z});
    const Vec3d right = unit(cross(forward, {0.0, 1.0, 0.0}));
    const Vec3d up = cross(right, forward);
    // Step: the image plane at distance 1 along forward.
    const double half_width = half_height * aspect;
    corner_ = {forward.x - half_width * right.x + half_height * up.x,
               forward.y - half_width * right.y + half_height * up.y,
               forward.z - half_width * right.z + half_height * up.z};
    across_ = {2.0 * half_width * right.x, 2.0 * half_width * right.y, 2.0 * half_width * right.z};
    down_ = {-2.0 * half_height * up.x, -2.0 * half_height * up.y, -2.0 * half_height * up.z};
}

geometry::Ray Camera::ray(double u, double v) const {
    // Step: direction to the point of the image plane, rounded once per component.
    return {eye_,
            {static_cast<float>(corner_.x + u * across_.x + v * down_.x),
             static_cast<float>(corner_.y + u * across_.y + v * down_.y),
             static_cast<float>(corner_.z + u * across_.z + v * down_.z)}};
}
