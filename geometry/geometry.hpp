#pragma once

// Rays against the unit sphere (radius 1, centre at the origin), in single
// precision with results that are identical bit for bit on every build.
//
// Each quantity is a float; each expression that forms one is evaluated in
// double from float operands and rounded to float once.  No routine keeps
// state, allocates or prints; outputs go to the records the caller passes.

#include <cstddef>

namespace geometry {

// A point or a direction.
struct Vec3 {
    float x, y, z;
};

// origin + t * direction for t > 0; the direction need not be a unit vector
// and is never normalised.
struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// (a.x*b.x + a.y*b.y) + a.z*b.z.
float dot(const Vec3& a, const Vec3& b);

// How many points the ray's whole line shares with the sphere: 2, 1 (tangent)
// or 0 (a miss, a NaN anywhere, or a direction whose squared length rounds to
// zero and so defines no line).  Points behind the origin count too.
int count_intersections(const Ray& ray);

// Writes the first point where the ray meets the sphere at a finite t > 0 and
// returns 1; returns 0 and leaves `point` untouched when there is none.
int intersect_sphere(const Ray& ray, Vec3& point);

// Writes the point at parameter t as out.origin and the direction mirrored
// about the normal there (the point itself) as out.direction.  t is not
// checked: any t gives the formula's result.
void reflect_at(const Ray& ray, float t, Ray& out);

// The reflected ray where intersect_sphere finds its point: returns 1 and
// writes all of `out`, or returns 0 and leaves `out` untouched, exactly when
// intersect_sphere does.
int reflect_on_sphere(const Ray& ray, Ray& out);

// Rays whose origin is a point on the sphere, such as the points and
// reflected rays written above, for paths of many bounces.  The origin itself
// is never found again: a ray that leaves the sphere, or runs within 2^-21 rad
// of its tangent plane, finds nothing (0, output untouched); a ray that goes
// in finds the far side, projected onto the sphere.

// Writes the point where the ray next meets the sphere and returns 1, or
// returns 0 and leaves `point` untouched.
int intersect_from_surface(const Ray& ray, Vec3& point);

// The reflected ray at the point intersect_from_surface finds, with the
// direction's length kept: returns 1 and writes all of `out`, or returns 0 and
// leaves `out` untouched, exactly when intersect_from_surface does.
int reflect_from_surface(const Ray& ray, Ray& out);

// Many rays at once.  Element i is what the one-ray routine gives for
// rays[i], bit for bit; its 0 or 1 goes to hits[i], always written, and where
// it is 0, points[i] or out[i] is left untouched.  Every NaN written is the
// quiet NaN 0x7FC00000.  `out` may be `rays` itself (but no other overlap);
// n may be 0.  Where the processor allows, the rays go through SIMD lanes,
// several at a time.

void count_intersections(const Ray* rays, std::size_t n, int* counts);
void intersect_sphere(const Ray* rays, std::size_t n, Vec3* points, int* hits);
void reflect_on_sphere(const Ray* rays, std::size_t n, Ray* out, int* hits);
void intersect_from_surface(const Ray* rays, std::size_t n, Vec3* points, int* hits);
void reflect_from_surface(const Ray* rays, std::size_t n, Ray* out, int* hits);

// Spheres anywhere.  These routines evaluate everything in double from their
// float inputs, in a fixed order, and round each output once: the same bits
// everywhere and, in practice, correctly rounded results.  A hit needs a ray
// with finite components and a direction other than zero, a sphere with a
// finite centre and a finite radius > 0, and t_min < t_max (either may be
// infinite); anything else, NaN included, finds nothing.

struct Sphere {
    Vec3 center;
    float radius;
};

// normal: unit length, pointing out of the sphere.
struct Hit {
    float t;
    Vec3 point;
    Vec3 normal;
};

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

// Many rays: element i is what the one-ray closest_hit gives for rays[i];
// found[i] is always written, hits[i] and index[i] only where found[i] is 1.
void closest_hit(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min, float t_max,
                 Hit* hits, std::size_t* index, int* found);

}  // namespace geometry

// A tree over spheres for many of them (geometry/sphere_tree.hpp).
#include "geometry/sphere_tree.hpp"  // IWYU pragma: export
