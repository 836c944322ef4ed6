// The C entry points of the WebAssembly module, for web/raysphere.mjs.  Every
// record lives in the module's memory, where the JavaScript side reads and
// writes its floats as Float32, so that their bits (NaNs included) never pass
// through a JavaScript number.  The batch routines write what the library
// writes; raysphere.mjs gives a ray with nothing found its miss values.

#include <emscripten/emscripten.h>
#include <hwy/detect_targets.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/geometry.hpp"
#include "geometry/lanes/probes.hpp"
#include "report.hpp"
#include "scene.hpp"

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;
using geometry::SphereTree;
using geometry::Vec3;

// Guard: raysphere.mjs reads a sphere's index as 32 bits (wasm32).
static_assert(sizeof(std::size_t) == 4, "raysphere.mjs reads std::size_t as 32 bits");

extern "C" {

EMSCRIPTEN_KEEPALIVE int rs_count_intersections(const Ray* ray) {
    return geometry::count_intersections(*ray);
}

EMSCRIPTEN_KEEPALIVE int rs_intersect_sphere(const Ray* ray, Vec3* point) {
    return geometry::intersect_sphere(*ray, *point);
}

EMSCRIPTEN_KEEPALIVE int rs_reflect_on_sphere(const Ray* ray, Ray* out) {
    return geometry::reflect_on_sphere(*ray, *out);
}

EMSCRIPTEN_KEEPALIVE int rs_intersect_from_surface(const Ray* ray, Vec3* point) {
    return geometry::intersect_from_surface(*ray, *point);
}

EMSCRIPTEN_KEEPALIVE int rs_reflect_from_surface(const Ray* ray, Ray* out) {
    return geometry::reflect_from_surface(*ray, *out);
}

// The float results go to memory: a returned float would become a JavaScript
// number, which need not keep a NaN's bits.
EMSCRIPTEN_KEEPALIVE void rs_dot(const Vec3* a, const Vec3* b, float* out) { *out = geometry::dot(*a, *b); }

EMSCRIPTEN_KEEPALIVE void rs_reflect_at(const Ray* ray, const float* t, Ray* out) {
    geometry::reflect_at(*ray, *t, *out);
}

EMSCRIPTEN_KEEPALIVE std::size_t rs_report(const Ray* ray, char* buffer, std::size_t size) {
    return report::format(*ray, buffer, size);
}

EMSCRIPTEN_KEEPALIVE std::size_t rs_report_capacity() { return report::capacity; }

EMSCRIPTEN_KEEPALIVE void rs_count_intersections_batch(const Ray* rays, std::size_t n, int* counts) {
    geometry::count_intersections(rays, n, counts);
}

EMSCRIPTEN_KEEPALIVE void rs_intersect_sphere_batch(const Ray* rays, std::size_t n, Vec3* points,
                                                    int* found) {
    geometry::intersect_sphere(rays, n, points, found);
}

EMSCRIPTEN_KEEPALIVE void rs_reflect_on_sphere_batch(const Ray* rays, std::size_t n, Ray* out, int* found) {
    geometry::reflect_on_sphere(rays, n, out, found);
}

EMSCRIPTEN_KEEPALIVE void rs_intersect_from_surface_batch(const Ray* rays, std::size_t n, Vec3* points,
                                                          int* found) {
    geometry::intersect_from_surface(rays, n, points, found);
}

EMSCRIPTEN_KEEPALIVE void rs_reflect_from_surface_batch(const Ray* rays, std::size_t n, Ray* out,
                                                        int* found) {
    geometry::reflect_from_surface(rays, n, out, found);
}

EMSCRIPTEN_KEEPALIVE void rs_dot_batch(const Vec3* a, const Vec3* b, std::size_t n, float* out) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = geometry::dot(a[i], b[i]);
    }
}

EMSCRIPTEN_KEEPALIVE void rs_reflect_at_batch(const Ray* rays, const float* t, std::size_t n, Ray* out) {
    for (std::size_t i = 0; i < n; ++i) {
        geometry::reflect_at(rays[i], t[i], out[i]);
    }
}

// Spheres anywhere and the tree.  t_min and t_max point to one float each,
// or to one float per ray where per_ray is 1.
EMSCRIPTEN_KEEPALIVE void rs_closest_hit(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m,
                                         const float* t_min, const float* t_max, int per_ray, Hit* hits,
                                         std::size_t* index, int* found) {
    if (per_ray == 1) {
        geometry::closest_hit(rays, n, spheres, m, t_min, t_max, hits, index, found);
    } else {
        geometry::closest_hit(rays, n, spheres, m, *t_min, *t_max, hits, index, found);
    }
}

EMSCRIPTEN_KEEPALIVE void rs_occluded(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m,
                                      const float* t_min, const float* t_max, int per_ray, int* found) {
    if (per_ray == 1) {
        geometry::occluded(rays, n, spheres, m, t_min, t_max, found);
    } else {
        geometry::occluded(rays, n, spheres, m, *t_min, *t_max, found);
    }
}

// found[i] is 0 where the ray found nothing; out[i] is written where it is not.
EMSCRIPTEN_KEEPALIVE void rs_reflect_hits(const Ray* rays, std::size_t n, const float* t, const Vec3* points,
                                          const Vec3* normals, const std::uint8_t* found, Ray* out) {
    for (std::size_t i = 0; i < n; ++i) {
        if (found[i] != 0) {
            geometry::reflect_at(rays[i], Hit{t[i], points[i], normals[i]}, out[i]);
        }
    }
}

// The tree: built here, freed by rs_tree_delete.
EMSCRIPTEN_KEEPALIVE SphereTree* rs_tree_new(const Sphere* spheres, std::size_t m) {
    return new SphereTree(spheres, m);
}

EMSCRIPTEN_KEEPALIVE void rs_tree_delete(SphereTree* tree) { delete tree; }

EMSCRIPTEN_KEEPALIVE void rs_tree_update(SphereTree* tree, const Sphere* spheres) { tree->update(spheres); }

EMSCRIPTEN_KEEPALIVE void rs_tree_closest_hit(const SphereTree* tree, const Ray* rays, std::size_t n,
                                              const float* t_min, const float* t_max, int per_ray, Hit* hits,
                                              std::size_t* index, int* found) {
    if (per_ray == 1) {
        geometry::closest_hit(rays, n, *tree, t_min, t_max, hits, index, found);
    } else {
        geometry::closest_hit(rays, n, *tree, *t_min, *t_max, hits, index, found);
    }
}

EMSCRIPTEN_KEEPALIVE void rs_tree_occluded(const SphereTree* tree, const Ray* rays, std::size_t n,
                                           const float* t_min, const float* t_max, int per_ray, int* found) {
    if (per_ray == 1) {
        geometry::occluded(rays, n, *tree, t_min, t_max, found);
    } else {
        geometry::occluded(rays, n, *tree, *t_min, *t_max, found);
    }
}

// Writes the mirror ball's width x height RGB pixels (examples/render's scene).
EMSCRIPTEN_KEEPALIVE void rs_render_mirror_ball(int width, int height, std::uint8_t* rgb) {
    const std::vector<std::uint8_t> pixels = scene::render(width, height);
    std::memcpy(rgb, pixels.data(), pixels.size());
}

// For the tests, not the API: 1 where the batch routines and the tree were
// compiled for Highway's WebAssembly SIMD128 target, which then runs them.
EMSCRIPTEN_KEEPALIVE int rs_batch_simd128() { return (geometry::detail::batch_targets() & HWY_WASM) != 0 ? 1 : 0; }

}  // extern "C"
