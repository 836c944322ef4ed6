#pragma once

#include "geometry/geometry.hpp"
#include "random.hpp"
#include "scene.hpp"

// What light a ray carries: the sky it reaches, and how a surface it meets
// sends it on.
namespace scene {

// The sky seen along a ray: a linear blend from white straight down to blue
// straight up.
Color sky(const geometry::Ray& ray);

// The ray that leaves `hit` of `ray` on a surface of `material`, and the
// fraction of its light that comes back along `ray`, per channel.  A mirror
// reflects; a diffuse surface scatters towards a random direction about the
// normal, drawn from `random`.
void scatter(const geometry::Ray& ray, const geometry::Hit& hit, const Material& material, Random& random,
             geometry::Ray& out, Color& attenuation);

}  // namespace scene
