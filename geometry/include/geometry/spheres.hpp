#pragma once

// Spheres anywhere.  Everything is evaluated in double from the float inputs,
// in a fixed order, and each output is rounded once: the same bits everywhere
// and, in practice, correctly rounded results (docs/accuracy.md).

#include <cstddef>

#include "geometry/records.hpp"

namespace geometry {

// A hit needs a ray with finite components and a direction other than zero, a
// sphere with a finite centre and a finite radius > 0, and t_min < t_max
// (either may be infinite); anything else, NaN included, finds nothing.

// The first point where the ray meets the sphere at a t with t_min < t < t_max
// (t as evaluated in double, before it is rounded): 1 and the hit, or 0, hit
// untouched.  The rounded hit.t may equal t_min or t_max.
int intersect_sphere(const Ray& ray, const Sphere& sphere, float t_min, float t_max, Hit& hit);

// The nearest such point among spheres[0..n) (ties: the lowest index): 1, the
// hit and the sphere's index; or 0, both untouched.
int closest_hit(const Ray& ray, const Sphere* spheres, std::size_t n, float t_min, float t_max, Hit& hit,
                std::size_t& index);

// The ray reflected at a hit of `ray`: direction mirrored about hit.normal;
// origin at hit.point, moved off the surface to the side the reflected ray
// leaves into, so that it never finds the sphere it leaves at its own origin,
// even with t_min = 0.  `out` may be `ray`.
void reflect_at(const Ray& ray, const Hit& hit, Ray& out);

// 1 exactly when closest_hit over spheres[0..m) would find a hit, else 0;
// stops at the first one.
int occluded(const Ray& ray, const Sphere* spheres, std::size_t m, float t_min, float t_max);

// Many rays: element i is what the one-ray closest_hit gives for rays[i];
// found[i] is always written, hits[i] and index[i] only where found[i] is 1.
// Where the processor allows, the rays go through SIMD lanes.
void closest_hit(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min,
                 float t_max, Hit* hits, std::size_t* index, int* found);

// Many rays, each over its own interval: element i is what the one-ray
// closest_hit gives for rays[i] over (t_min[i], t_max[i]); found[i] is always
// written, hits[i] and index[i] only where found[i] is 1.
void closest_hit(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, const float* t_min,
                 const float* t_max, Hit* hits, std::size_t* index, int* found);

// Many rays: found[i] = occluded(rays[i], spheres, m, t_min, t_max).
void occluded(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min, float t_max,
              int* found);

// Many rays, each over its own interval (a shadow ray's t_max is its
// light's distance): found[i] = occluded(rays[i], spheres, m, t_min[i],
// t_max[i]).
void occluded(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, const float* t_min,
              const float* t_max, int* found);

}  // namespace geometry
