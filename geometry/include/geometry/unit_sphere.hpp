#pragma once

// Rays against the unit sphere (radius 1, centre at the origin).  Each
// quantity is a float; each expression that forms one is evaluated in double
// from float operands and rounded to float once: the same bits on every build.

#include <cstddef>

#include "geometry/records.hpp"

namespace geometry {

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
// rays[i], bit for bit; its 0 or 1 goes to found[i], always written, and
// where it is 0, points[i] or out[i] is left untouched.  Every NaN written is
// the quiet NaN 0x7FC00000.  `out` may be `rays` itself (but no other
// overlap); n may be 0.  Where the processor allows, the rays go through SIMD
// lanes, several at a time.

void count_intersections(const Ray* rays, std::size_t n, int* counts);
void intersect_sphere(const Ray* rays, std::size_t n, Vec3* points, int* found);
void reflect_on_sphere(const Ray* rays, std::size_t n, Ray* out, int* found);
void intersect_from_surface(const Ray* rays, std::size_t n, Vec3* points, int* found);
void reflect_from_surface(const Ray* rays, std::size_t n, Ray* out, int* found);

}  // namespace geometry
