// libFuzzer target: seven floats (a ray and a t) from the input, and the
// library's invariants, which hold whatever the formulas compute:
// - a routine that returns 0 leaves its output untouched;
// - reflect_on_sphere returns 1 exactly when intersect_sphere does, and its
//   origin has the point's bits;
// - a hit implies count_intersections >= 1;
// - a hit from a ray whose six components are finite has finite coordinates;
// - intersect_from_surface and reflect_from_surface return the same and write
//   the same point, which is finite and on the sphere within 4 ulps, whatever
//   the origin;
// - every NaN a routine writes is 0x7FC00000.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "fuzz_input.hpp"
#include "geometry/geometry.hpp"

namespace {

using fuzz_input::float_from_bytes;
using fuzz_input::ray_sentinel;
using fuzz_input::require;
using fuzz_input::same_bytes;
using geometry::Ray;
using geometry::Vec3;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool on_sphere(const Vec3& v) {
    return std::abs((double{v.x} * v.x + double{v.y} * v.y) + double{v.z} * v.z - 1) <= 4 * 0x1p-23;
}

bool canonical(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return !std::isnan(value) || bits == 0x7FC00000;
}

bool canonical(const Ray& ray) {
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    return canonical(o.x) && canonical(o.y) && canonical(o.z) && canonical(d.x) && canonical(d.y) &&
           canonical(d.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    float values[7];
    if (size < 4 * std::size(values)) {
        return 0;
    }
    for (std::size_t i = 0; i < std::size(values); ++i) {
        values[i] = float_from_bytes(data + 4 * i);
    }
    const Ray ray{{values[0], values[1], values[2]}, {values[3], values[4], values[5]}};
    const float t = values[6];
    const Ray sentinel = ray_sentinel();

    const int count = geometry::count_intersections(ray);
    require(count >= 0 && count <= 2, "count_intersections returns 0, 1 or 2");

    Vec3 point = sentinel.origin;
    const int hit = geometry::intersect_sphere(ray, point);
    require(hit == 0 || hit == 1, "intersect_sphere returns 0 or 1");
    require(hit == 1 || same_bytes(point, sentinel.origin), "intersect_sphere returning 0 leaves the point");

    Ray out = sentinel;
    const int reflected = geometry::reflect_on_sphere(ray, out);
    require(reflected == hit, "reflect_on_sphere returns what intersect_sphere returns");
    require(hit == 1 || same_bytes(out, sentinel), "reflect_on_sphere returning 0 leaves its output");
    require(hit == 0 || same_bytes(out.origin, point), "the reflected origin has the point's bits");

    require(hit == 0 || count >= 1, "a hit is counted");
    require(hit == 0 || !finite(ray.origin) || !finite(ray.direction) || finite(point),
            "a hit from a finite ray is finite");

    require(hit == 0 || canonical(out), "reflect_on_sphere writes only the one NaN");

    Vec3 surface_point = sentinel.origin;
    const int surface_hit = geometry::intersect_from_surface(ray, surface_point);
    require(surface_hit == 0 || surface_hit == 1, "intersect_from_surface returns 0 or 1");
    require(surface_hit == 1 || same_bytes(surface_point, sentinel.origin),
            "intersect_from_surface returning 0 leaves the point");
    require(surface_hit == 0 || (finite(surface_point) && on_sphere(surface_point)),
            "a point found from the surface is finite and on the sphere");
    Ray surface_out = sentinel;
    require(geometry::reflect_from_surface(ray, surface_out) == surface_hit,
            "reflect_from_surface returns what intersect_from_surface returns");
    require(surface_hit == 1 || same_bytes(surface_out, sentinel), "reflect_from_surface returning 0 leaves its output");
    require(surface_hit == 0 || same_bytes(surface_out.origin, surface_point),
            "the reflected origin from the surface has the point's bits");
    require(surface_hit == 0 || canonical(surface_out), "reflect_from_surface writes only the one NaN");

    Ray at{};
    geometry::reflect_at(ray, t, at);
    require(canonical(at), "reflect_at writes only the one NaN");
    require(canonical(geometry::dot(ray.origin, ray.direction)), "dot returns only the one NaN");
    return 0;
}
