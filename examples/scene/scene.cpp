#include "scene.hpp"

#include <cmath>

#include "random.hpp"

namespace scene {

namespace {

using geometry::Sphere;
using geometry::Vec3;

constexpr double ground_radius = 1000.0;
constexpr std::uint64_t world_seed = 2024;

void add(World& world, const Vec3& center, float radius, const Material& material) {
    world.spheres.push_back(Sphere{center, radius});
    world.materials.push_back(material);
}

// The height of the centre of a sphere of this radius resting on the ground at (x, z).
float resting_height(double x, double z, double radius) {
    const double reach = ground_radius + radius;
    return static_cast<float>(std::sqrt(reach * reach - x * x - z * z) - ground_radius);
}

Color random_color(Random& random, double low) {
    const double span = 1.0 - low;
    return {low + span * random.uniform(), low + span * random.uniform(), low + span * random.uniform()};
}

// The ground and the three large spheres resting on it, whose centres go to `large`.
void add_ground_and_large(World& world, Vec3 (&large)[3]) {
    add(world, {0.0F, static_cast<float>(-ground_radius), 0.0F}, static_cast<float>(ground_radius),
        {Surface::diffuse, {0.50, 0.50, 0.46}});
    large[0] = {-4.0F, resting_height(-4.0, 0.0, 1.0), 0.0F};
    large[1] = {0.0F, resting_height(0.0, 0.0, 1.0), 0.0F};
    large[2] = {4.0F, resting_height(4.0, 0.0, 1.0), 0.0F};
    add(world, large[0], 1.0F, {Surface::diffuse, {0.40, 0.20, 0.10}});
    add(world, large[1], 1.0F, {Surface::mirror, {0.95, 0.95, 0.95}});
    add(world, large[2], 1.0F, {Surface::mirror, {0.70, 0.60, 0.50}});
}

}  // namespace

World make_world() {
    World world;
    Vec3 large[3];
    add_ground_and_large(world, large);

    // Step: one small sphere per cell of a grid, jittered, away from the large ones.
    Random random(world_seed);
    constexpr double small_radius = 0.2;
    for (int a = -5; a <= 5; ++a) {
        for (int b = -5; b <= 5; ++b) {
            const double x = a + 0.2 + 0.55 * random.uniform();
            const double z = b + 0.2 + 0.55 * random.uniform();
            const double choice = random.uniform();
            bool clear = true;
            for (const Vec3& center : large) {
                const double dx = x - center.x;
                const double dz = z - center.z;
                clear = clear && dx * dx + dz * dz > 1.44;
            }
            if (!clear) {
                continue;
            }
            const Vec3 center{static_cast<float>(x), resting_height(x, z, small_radius),
                              static_cast<float>(z)};
            if (choice < 0.7) {
                const Color a1 = random_color(random, 0.0);
                const Color a2 = random_color(random, 0.0);
                add(world, center, static_cast<float>(small_radius),
                    {Surface::diffuse, {a1.r * a2.r, a1.g * a2.g, a1.b * a2.b}});
            } else {
                add(world, center, static_cast<float>(small_radius),
                    {Surface::mirror, random_color(random, 0.5)});
            }
        }
    }
    return world;
}

World make_field(std::size_t small) {
    World world;
    Vec3 large[3];
    add_ground_and_large(world, large);
    // Step: small spheres at random points of a disc, about five to a unit
    // of ground, none inside a large one.
    Random random(world_seed + 1);
    const double reach = std::fmax(8.0, 0.25 * std::sqrt(static_cast<double>(small)));
    while (world.spheres.size() < small + 4) {
        const double x = (2.0 * random.uniform() - 1.0) * reach;
        const double z = (2.0 * random.uniform() - 1.0) * reach;
        const double radius = 0.05 + 0.07 * random.uniform();
        const double choice = random.uniform();
        if (x * x + z * z > reach * reach) {
            continue;
        }
        bool clear = true;
        for (const Vec3& center : large) {
            const double dx = x - center.x;
            const double dz = z - center.z;
            clear = clear && dx * dx + dz * dz > (1.0 + radius) * (1.0 + radius);
        }
        if (!clear) {
            continue;
        }
        const Vec3 center{static_cast<float>(x), resting_height(x, z, radius), static_cast<float>(z)};
        if (choice < 0.85) {
            add(world, center, static_cast<float>(radius), {Surface::diffuse, random_color(random, 0.1)});
        } else {
            add(world, center, static_cast<float>(radius), {Surface::mirror, random_color(random, 0.6)});
        }
    }
    return world;
}

View default_view() {
    // Low over the field, looking at the middle sphere, 20 degrees high
    // (0.176 is the tangent of half of that).
    return View{{13.0F, 2.0F, 3.0F}, {0.0F, 0.5F, 0.0F}, 0.176};
}

Camera make_camera(int width, int height) {
    const View view = default_view();
    return Camera(view.eye, view.target, view.half_height, static_cast<double>(width) / height);
}

}  // namespace scene
