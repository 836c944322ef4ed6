#include "render.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "random.hpp"
#include "shade.hpp"

namespace scene {

namespace {

using geometry::Ray;

// A linear value to a byte: clamped to [0, 1] (NaN to 0), gamma 2 by the
// square root, rounded to the nearest of 0 to 255.
std::uint8_t to_byte(double value) {
    const double clamped = !(value > 0.0) ? 0.0 : value < 1.0 ? value : 1.0;
    return static_cast<std::uint8_t>(static_cast<int>(std::sqrt(clamped) * 255.0 + 0.5));
}

// The paths still travelling, in the order they were started.
struct Paths {
    std::vector<Ray> rays;
    std::vector<Color> throughput;  // the fraction of light that reaches the camera
    std::vector<Random> random;
    std::vector<std::size_t> sample;  // where the path's colour goes

    // Drops every path from the n-th on, keeping the memory for the next row.
    void keep(std::size_t n) {
        rays.erase(rays.begin() + static_cast<std::ptrdiff_t>(n), rays.end());
        throughput.erase(throughput.begin() + static_cast<std::ptrdiff_t>(n), throughput.end());
        random.erase(random.begin() + static_cast<std::ptrdiff_t>(n), random.end());
        sample.erase(sample.begin() + static_cast<std::ptrdiff_t>(n), sample.end());
    }
};

}  // namespace

std::vector<std::uint8_t> render(const World& world, const Camera& camera, int width, int height, int samples) {
    const auto columns = static_cast<std::size_t>(width);
    const auto per_pixel = static_cast<std::size_t>(samples);
    const std::size_t row_paths = columns * per_pixel;
    std::vector<std::uint8_t> pixels;
    pixels.reserve(columns * static_cast<std::size_t>(height) * 3);

    std::vector<Color> colors(row_paths);
    Paths paths;
    std::vector<geometry::Hit> hits(row_paths);
    std::vector<std::size_t> index(row_paths);
    std::vector<int> found(row_paths);
    const float far = std::numeric_limits<float>::infinity();

    for (int row = 0; row < height; ++row) {
        // Step: one path per sample of each pixel of the row, each with a
        // generator of its own, so that no path's numbers depend on another's.
        paths.keep(0);
        for (std::size_t column = 0; column < columns; ++column) {
            for (std::size_t s = 0; s < per_pixel; ++s) {
                const std::uint64_t pixel = static_cast<std::uint64_t>(row) * columns + column;
                Random random(pixel * 65536U + s);
                const double u = (static_cast<double>(column) + random.uniform()) / width;
                const double v = (static_cast<double>(row) + random.uniform()) / height;
                paths.rays.push_back(camera.ray(u, v));
                paths.throughput.push_back({1.0, 1.0, 1.0});
                paths.random.push_back(random);
                paths.sample.push_back(column * per_pixel + s);
                colors[column * per_pixel + s] = {0.0, 0.0, 0.0};
            }
        }
        // Step: every travelling ray of the row against the spheres at once;
        // a ray that leaves takes the sky's colour, one that meets a surface
        // goes on from it, until max_bounces reflections (then it is black).
        for (int bounce = 0; bounce <= max_bounces && !paths.rays.empty(); ++bounce) {
            const std::size_t n = paths.rays.size();
            geometry::closest_hit(paths.rays.data(), n, world.spheres.data(), world.spheres.size(), 0.0F, far,
                                  hits.data(), index.data(), found.data());
            std::size_t kept = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const Color& through = paths.throughput[i];
                if (found[i] == 0) {
                    const Color light = sky(paths.rays[i]);
                    colors[paths.sample[i]] = {through.r * light.r, through.g * light.g, through.b * light.b};
                    continue;
                }
                if (bounce == max_bounces) {
                    continue;
                }
                Ray out{};
                Color attenuation{};
                scatter(paths.rays[i], hits[i], world.materials[index[i]], paths.random[i], out, attenuation);
                paths.rays[kept] = out;
                paths.throughput[kept] = {through.r * attenuation.r, through.g * attenuation.g,
                                          through.b * attenuation.b};
                paths.random[kept] = paths.random[i];
                paths.sample[kept] = paths.sample[i];
                ++kept;
            }
            paths.keep(kept);
        }
        // Step: each pixel's samples summed in order and averaged.
        for (std::size_t column = 0; column < columns; ++column) {
            Color sum{0.0, 0.0, 0.0};
            for (std::size_t s = 0; s < per_pixel; ++s) {
                const Color& c = colors[column * per_pixel + s];
                sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
            }
            pixels.push_back(to_byte(sum.r / samples));
            pixels.push_back(to_byte(sum.g / samples));
            pixels.push_back(to_byte(sum.b / samples));
        }
    }
    return pixels;
}

}  // namespace scene
