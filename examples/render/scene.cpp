#include "scene.hpp"

#include <cmath>

#include "geometry/geometry.hpp"

namespace scene {

namespace {

using geometry::Ray;
using geometry::Vec3;

struct Color {
    double r, g, b;
};

constexpr double floor_height = -1.0;

// What a ray that leaves the scene sees: a checkered floor at y = -1 that fades
// into the haze of the horizon, or a sky that darkens towards the zenith.
Color environment(const Ray& ray) {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    const double length = std::sqrt(double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z);
    const double up = length > 0.0 ? d.y / length : 0.0;
    const Color horizon{0.85, 0.88, 0.95};
    if (d.y < 0.0F && o.y > floor_height) {
        // Step: the floor, in squares of side 1.
        const double t = (floor_height - o.y) / d.y;
        const double x = o.x + t * d.x;
        const double z = o.z + t * d.z;
        const bool dark =
            (static_cast<long long>(std::floor(x)) + static_cast<long long>(std::floor(z))) % 2 != 0;
        const Color tile = dark ? Color{0.10, 0.12, 0.30} : Color{0.95, 0.60, 0.20};
        const double haze = 1.0 - std::exp(-0.04 * t * length);
        return {tile.r + (horizon.r - tile.r) * haze, tile.g + (horizon.g - tile.g) * haze,
                tile.b + (horizon.b - tile.b) * haze};
    }
    // Step: the sky.
    const double k = up > 0.0 ? up : 0.0;
    const Color zenith{0.20, 0.40, 0.85};
    return {horizon.r + (zenith.r - horizon.r) * k, horizon.g + (zenith.g - horizon.g) * k,
            horizon.b + (zenith.b - horizon.b) * k};
}

// A primary ray that meets the ball takes the colour its reflection sees,
// slightly darkened, as a real mirror would.
Color shade(const Ray& ray, int hit, const Ray& reflected) {
    if (hit == 1) {
        const Color seen = environment(reflected);
        return {seen.r * 0.9, seen.g * 0.9, seen.b * 0.9};
    }
    return environment(ray);
}

std::uint8_t to_byte(double value) {
    const double clamped = value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
    return static_cast<std::uint8_t>(std::lround(clamped * 255.0));
}

}  // namespace

std::vector<std::uint8_t> render(int width, int height) {
    // A pinhole camera at (0, 0.6, -3.5) looking slightly down at the ball.
    const Vec3 eye{0.0F, 0.6F, -3.5F};
    const double aspect = static_cast<double>(width) / height;
    const double half_height = 0.45;
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    const auto columns = static_cast<std::size_t>(width);
    std::vector<Ray> rays(columns);
    std::vector<Ray> reflected(columns);
    std::vector<int> hits(columns);
    for (int row = 0; row < height; ++row) {
        const double v = (1.0 - (row + 0.5) / height * 2.0) * half_height;
        for (int column = 0; column < width; ++column) {
            const double u = ((column + 0.5) / width * 2.0 - 1.0) * half_height * aspect;
            rays[static_cast<std::size_t>(column)] =
                Ray{eye, {static_cast<float>(u), static_cast<float>(v - 0.15), 1.0F}};
        }
        // The whole row in one call, several rays at a time.
        geometry::reflect_on_sphere(rays.data(), columns, reflected.data(), hits.data());
        for (std::size_t column = 0; column < columns; ++column) {
            const Color c = shade(rays[column], hits[column], reflected[column]);
            pixels.push_back(to_byte(c.r));
            pixels.push_back(to_byte(c.g));
            pixels.push_back(to_byte(c.b));
        }
    }
    return pixels;
}

}  // namespace scene
