#pragma once

#include <cstdint>
#include <vector>

#include "camera.hpp"
#include "scene.hpp"

namespace scene {

// Renders width x height pixels, 8-bit RGB, rows from the top, averaging
// `samples` jittered paths of up to max_bounces reflections per pixel.  The
// same arguments give the same bytes on every build and for any number of
// threads: each row is rendered alone, by whichever thread takes it.  With a
// tree (built over world.spheres) the rays go through it, else through the
// array; both give the same bits.  With `progress`, a line on stderr counts
// the rows done.
constexpr int max_bounces = 4;
std::vector<std::uint8_t> render(const World& world, const Camera& camera, int width, int height, int samples,
                                 int threads = 1, const geometry::SphereTree* tree = nullptr,
                                 bool progress = false);

}  // namespace scene
