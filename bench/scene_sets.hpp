#pragma once

#include <cstddef>
#include <vector>

#include "geometry/geometry.hpp"

// The scenes of the scene benchmark and the camera that looks at them, the
// same on every run.
namespace scene_sets {

constexpr int width = 128;
constexpr int height = 128;

// The numbers of spheres in the scenes.
constexpr std::size_t sizes[] = {1, 4, 16, 64, 256, 1024};

// Spheres of radius 0.3 to 0.7 of a grid cell on a jittered grid in front of
// the camera, the first at the centre of the view.
std::vector<geometry::Sphere> scene(std::size_t m);

// A pinhole camera at the origin looking along +z over a 90-degree view:
// width * height rays.
std::vector<geometry::Ray> camera();

}  // namespace scene_sets
