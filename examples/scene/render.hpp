#pragma once

#include <cstdint>
#include <vector>

#include "camera.hpp"
#include "scene.hpp"

namespace scene {

// Renders width x height pixels, 8-bit RGB, rows from the top, averaging
// `samples` jittered paths of up to max_bounces reflections per pixel.  The
// same arguments give the same bytes on every build.
constexpr int max_bounces = 4;
std::vector<std::uint8_t> render(const World& world, const Camera& camera, int width, int height, int samples);

}  // namespace scene
