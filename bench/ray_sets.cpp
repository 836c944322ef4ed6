/*
 * Generates three ray sets to be tested against the unit sphere at the origin: a regular pixel
 * grid, unconstrained random rays, and rays constructed to pass outside the sphere. The random
 * sets each start their own generator from a fixed seed, so the sets can be built in any order.
 * Changing the order or number of draws within a set changes its later rays.
 */
#include "ray_sets.hpp"

#include <cmath>
#include <random>

namespace ray_sets {

using geometry::Ray;
using geometry::Vec3;

namespace {

// Its square must equal size, 65536, for the camera set to be as long as the other two.
constexpr int side = 256;

Vec3 scaled(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// Three independent normal values favour no direction. Very short vectors are drawn again, which
// keeps the division by the length well behaved.
Vec3 unit(std::mt19937& rng) {
    std::normal_distribution<float> normal(0.0F, 1.0F);
    for (;;) {
        const Vec3 v{normal(rng), normal(rng), normal(rng)};
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length > 1e-3F) {
            return scaled(v, 1.0F / length);
        }
    }
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

std::vector<Ray> camera() {
    std::vector<Ray> rays;
    rays.reserve(size);
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            // A 45-degree field of view: the sphere fills most of the frame.
            const float x = (static_cast<float>(column) + 0.5F) / side * 0.9F - 0.45F;
            // Samples pixel centres: row 0 gives about -0.448 and row 255 about 0.448, symmetric
            // about the axis.
            const float y = (static_cast<float>(row) + 0.5F) / side * 0.9F - 0.45F;
            rays.push_back({{0.0F, 0.0F, -3.0F}, {x, y, 1.0F}});
        }
    }
    return rays;
}

std::vector<Ray> random() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> position(-4.0F, 4.0F);
    std::uniform_real_distribution<float> heading(-1.0F, 1.0F);
    std::vector<Ray> rays(size);
    for (Ray& ray : rays) {
        ray.origin = {position(rng), position(rng), position(rng)};
        // Directions are left unnormalised, so the routines meet varying lengths.
        ray.direction = {heading(rng), heading(rng), heading(rng)};
    }
    return rays;
}

std::vector<Ray> miss() {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> distance(1.05F, 3.0F);
    std::uniform_real_distribution<float> along(-4.0F, 4.0F);
    std::uniform_real_distribution<float> length(0.5F, 2.0F);
    std::vector<Ray> rays(size);
    for (Ray& ray : rays) {
        // The closest point to the centre is at `distance` along a direction
        // perpendicular to the ray; the origin sits anywhere on the line.
        const Vec3 d = unit(rng);
        const Vec3 side_way = cross(d, unit(rng));
        const float norm =
            std::sqrt(side_way.x * side_way.x + side_way.y * side_way.y + side_way.z * side_way.z);
        // Dividing by norm is needed because the cross product of two unit vectors is as long as
        // the sine of their angle.
        const Vec3 closest = scaled(side_way, distance(rng) / norm);
        const float s = along(rng);
        // Moving along d keeps the line's distance: with distance 2 and s = -4 the origin is
        // sqrt(20) from the centre, yet the line still passes at 2.
        ray.origin = {closest.x + s * d.x, closest.y + s * d.y, closest.z + s * d.z};
        ray.direction = scaled(d, length(rng));
    }
    return rays;
}

}  // namespace ray_sets
