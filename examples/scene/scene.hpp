#pragma once

#include <cstddef>
#include <vector>

#include "camera.hpp"
#include "geometry/geometry.hpp"

// The spheres of the picture and what each is made of.
namespace scene {

struct Color {
    double r, g, b;
};

enum class Surface { diffuse, mirror };

// diffuse: the fraction of light scattered, per channel; mirror: its tint.
struct Material {
    Surface surface;
    Color albedo;
};

// spheres[i] is made of materials[i].
struct World {
    std::vector<geometry::Sphere> spheres;
    std::vector<Material> materials;
};

// A huge ground sphere, three large spheres and a field of small ones, placed
// and coloured by a fixed sequence of the generator: the same world every time.
World make_world();

// The same ground and large spheres with `small` small spheres strewn over a
// disc around them (a million make a field to the horizon), for a tree.
World make_field(std::size_t small);

// Where the camera of make_camera stands and looks, and half the height of its
// view at distance 1 (the tangent of half its angle), for a viewer that moves it.
struct View {
    geometry::Vec3 eye;
    geometry::Vec3 target;
    double half_height;
};
View default_view();

// The camera that looks at that world, for a picture of width x height pixels:
// default_view()'s.
Camera make_camera(int width, int height);

}  // namespace scene
