/*
 * Lays out spheres on a jittered square grid from a small integer generator with a fixed start
 * value, and makes one camera ray per pixel in row order.
 */
#include "scene_sets.hpp"

#include <cmath>
#include <cstdint>

namespace scene_sets {

using geometry::Ray;
using geometry::Sphere;

std::vector<Sphere> scene(std::size_t m) {
    std::vector<Sphere> spheres;
    // Must not be zero, since the shifts and xors would then yield zero forever.
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state ^= state << 13U;
        state ^= state >> 17U;
        state ^= state << 5U;
        // The top 24 bits fit a float exactly, so the result lies in [0, 1).
        return static_cast<float>(state >> 8U) * 0x1p-24F;
    };
    const auto side = static_cast<float>(std::ceil(std::sqrt(static_cast<double>(m))));
    for (std::size_t i = 0; i < m; ++i) {
        const float gx = static_cast<float>(i % static_cast<std::size_t>(side)) - (side - 1.0F) / 2.0F;
        const float gy = static_cast<float>(i / static_cast<std::size_t>(side)) - (side - 1.0F) / 2.0F;
        const float spread = 6.0F / side;
        // Jitter of at most 0.15 and a radius of at most 0.35 of the spacing keep each sphere
        // within its own cell.
        spheres.push_back({{gx * spread + (next() - 0.5F) * spread * 0.3F,
                            gy * spread + (next() - 0.5F) * spread * 0.3F, 4.0F + next() * 4.0F},
                           (0.3F + 0.4F * next()) * spread / 2.0F});
    }
    return spheres;
}

std::vector<Ray> camera() {
    std::vector<Ray> rays;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rays.push_back({{0.0F, 0.0F, 0.0F},
                            {(static_cast<float>(x) + 0.5F) / width * 2.0F - 1.0F,
                             (static_cast<float>(y) + 0.5F) / height * 2.0F - 1.0F, 1.0F}});
        }
    }
    return rays;
}

}  // namespace scene_sets
