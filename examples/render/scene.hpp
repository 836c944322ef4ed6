#pragma once

#include <cstdint>
#include <vector>

// The unit sphere as a mirror ball over a checkered floor under a sky.
namespace scene {

// Renders width x height pixels, 8-bit RGB, rows from the top.  The same
// arguments give the same bytes on every build.
std::vector<std::uint8_t> render(int width, int height);

}  // namespace scene
