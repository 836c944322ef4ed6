// libFuzzer target for spheres anywhere: a ray, two spheres and a t interval
// (sixteen floats, least significant byte first) from the input, and what
// holds whatever the inputs:
// - a routine that returns 0 leaves its outputs untouched;
// - a hit's t lies in [t_min, t_max] and its normal has unit length;
// - a hit whose ray starts within 2^20 times the hit's scale (the larger of
//   the point's largest component and the radius) lies within 2 ulps at that
//   scale of its sphere: farther origins lose digits in double;
// - closest_hit names a sphere that intersect_sphere hits with the same bits,
//   no nearer than the other, and the batch closest_hit gives the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "fuzz_input.hpp"
#include "geometry/geometry.hpp"

namespace {

using fuzz_input::float_from_bytes;
using fuzz_input::require;
using fuzz_input::same_bytes;
using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;
using geometry::Vec3;

double max_abs(const Vec3& v) { return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))); }

// ulp(s) = 2^(e - 24) with s = m * 2^e, 0.5 <= m < 1, and never below the
// spacing of subnormal floats, 2^-149.
double ulp(double s) {
    int e = 0;
    std::frexp(s, &e);
    return std::ldexp(1.0, e - 24 < -149 ? -149 : e - 24);
}

void check_hit(const Ray& ray, const Sphere& sphere, float t_min, float t_max, const Hit& hit) {
    require(t_min <= hit.t && hit.t <= t_max, "a hit's t lies in [t_min, t_max]");
    const Vec3& n = hit.normal;
    const double length = std::sqrt((double{n.x} * n.x + double{n.y} * n.y) + double{n.z} * n.z);
    require(std::fabs(length - 1.0) <= 0x1p-22, "a hit's normal has unit length");
    const Vec3& p = hit.point;
    const Vec3& o = ray.origin;
    const double scale = std::fmax(max_abs(p), sphere.radius);
    const double from_origin = max_abs(Vec3{o.x - p.x, o.y - p.y, o.z - p.z});
    if (std::isfinite(from_origin) && from_origin <= 0x1p20 * scale) {
        const Vec3& c = sphere.center;
        const double dx = double{p.x} - c.x, dy = double{p.y} - c.y, dz = double{p.z} - c.z;
        const double off = std::fabs(std::sqrt((dx * dx + dy * dy) + dz * dz) - sphere.radius);
        require(off <= 2 * ulp(scale), "a hit from a near origin lies on its sphere within 2 ulps");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    float v[16];
    if (size < 4 * std::size(v)) {
        return 0;
    }
    for (std::size_t i = 0; i < std::size(v); ++i) {
        v[i] = float_from_bytes(data + 4 * i);
    }
    const Ray ray{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
    const Sphere spheres[2] = {{{v[6], v[7], v[8]}, v[9]}, {{v[10], v[11], v[12]}, v[13]}};
    const float t_min = v[14];
    const float t_max = v[15];
    const Hit sentinel = fuzz_input::hit_sentinel();

    Hit hits[2] = {sentinel, sentinel};
    int found[2] = {};
    for (int i = 0; i < 2; ++i) {
        found[i] = geometry::intersect_sphere(ray, spheres[i], t_min, t_max, hits[i]);
        require(found[i] == 0 || found[i] == 1, "intersect_sphere returns 0 or 1");
        require(found[i] == 1 || same_bytes(hits[i], sentinel), "intersect_sphere returning 0 leaves the hit");
        if (found[i] == 1) {
            check_hit(ray, spheres[i], t_min, t_max, hits[i]);
        }
    }

    Hit closest = sentinel;
    std::size_t index = 7;
    const int any = geometry::closest_hit(ray, spheres, 2, t_min, t_max, closest, index);
    require(any == (found[0] | found[1]), "closest_hit finds a sphere when intersect_sphere does");
    require(any == 1 || (same_bytes(closest, sentinel) && index == 7), "closest_hit returning 0 leaves its outputs");
    if (any == 1) {
        require(index < 2 && same_bytes(closest, hits[index]), "closest_hit gives its sphere's hit");
        const std::size_t other = 1 - index;
        require(found[other] == 0 || closest.t <= hits[other].t, "closest_hit takes the nearer sphere");
    }

    Hit batch = sentinel;
    std::size_t batch_index = 7;
    int batch_found = -1;
    geometry::closest_hit(&ray, 1, spheres, 2, t_min, t_max, &batch, &batch_index, &batch_found);
    require(batch_found == any && same_bytes(batch, closest) && batch_index == index,
            "the batch closest_hit gives the one-ray result");
    return 0;
}
