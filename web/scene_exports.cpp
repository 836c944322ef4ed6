// The C entry points of the scene page's workers (scene_worker.mjs): the field
// of spheres of examples/scene and its tree, built in the module's memory, and
// a row of its picture traced a range of samples at a time by that example's
// own code (RowTracer), so that the page's bytes are the program's:
// `scene --spheres N out.ppm W H S` and scene.html?spheres=N&width=W&height=H&samples=S.

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "../examples/scene/render.hpp"
#include "../examples/scene/scene.hpp"
#include "geometry/geometry.hpp"

namespace {

// The world and the tree over its spheres.
struct Field {
    scene::World world;
    geometry::SphereTree tree;

    explicit Field(std::size_t small)
        : world(scene::make_field(small)), tree(world.spheres.data(), world.spheres.size()) {}
};

// What a field takes while it is built, per small sphere, with room to spare:
// the world's sphere and material (48 bytes), the tree's copy and nodes, and
// the build's work arrays.
constexpr std::size_t build_bytes_per_sphere = 192;

// The program's own limits on --spheres, either side and the samples.
constexpr int max_spheres = 100000000;
constexpr int max_side = 16384;
constexpr int max_samples = 4096;

// Where the probe of memory goes: a volatile store keeps the compiler from
// dropping the malloc and free that follow each other.
void* volatile room = nullptr;

}  // namespace

// Guard: the page hands a row's sums over as 3 doubles per pixel.
static_assert(sizeof(scene::Color) == 3 * sizeof(double), "a Color is three doubles");

extern "C" {

// The field of `spheres` small spheres and its tree; null where the module
// cannot have the memory it needs (the page says so) or the count is out of
// the program's range.
EMSCRIPTEN_KEEPALIVE Field* rs_scene_new(int spheres) {
    // Guard: the program takes 1 to max_spheres.
    if (spheres < 1 || spheres > max_spheres) {
        return nullptr;
    }
    // Guard: more than the module's 32-bit address space holds.
    const std::uint64_t need = static_cast<std::uint64_t>(spheres) * build_bytes_per_sphere;
    if (need > SIZE_MAX) {
        return nullptr;
    }
    // Guard: malloc returns null where memory cannot grow, where the build's
    // own allocations would abort the module instead.
    room = std::malloc(static_cast<std::size_t>(need));
    if (room == nullptr) {
        return nullptr;
    }
    std::free(room);
    return new Field(static_cast<std::size_t>(spheres));
}

EMSCRIPTEN_KEEPALIVE void rs_scene_delete(Field* field) { delete field; }

// Adds samples [first, first + count) of each pixel of `row` of a width x
// height picture seen from view (eye x y z, target x y z; the half-height is
// the program's) to sums (one Color per pixel) and writes the row's RGB bytes
// for the first + count samples summed; gives the rays traced, or -1 for
// arguments out of range (the worker throws then).
EMSCRIPTEN_KEEPALIVE double rs_scene_add_samples(const Field* field, int width, int height, const float* view,
                                                 int row, int first, int count, scene::Color* sums,
                                                 std::uint8_t* rgb) {
    // Guard: the program's sides and samples, and a row of the picture.
    if (field == nullptr || width < 1 || width > max_side || height < 1 || height > max_side || row < 0 ||
        row >= height || first < 0 || count < 1 || count > max_samples - first) {
        return -1.0;
    }
    const scene::View standard = scene::default_view();
    const Camera camera({view[0], view[1], view[2]}, {view[3], view[4], view[5]}, standard.half_height,
                        static_cast<double>(width) / height);
    scene::RowTracer tracer(field->world, camera, width, height, &field->tree);
    const std::size_t traced = tracer.add_samples(row, first, count, sums);
    scene::RowTracer::row_bytes(sums, width, first + count, rgb);
    return static_cast<double>(traced);
}

// Writes default_view()'s eye and target (6 floats), the page's starting view.
EMSCRIPTEN_KEEPALIVE void rs_scene_default_view(float* view) {
    const scene::View standard = scene::default_view();
    const float floats[6] = {standard.eye.x, standard.eye.y, standard.eye.z,
                             standard.target.x, standard.target.y, standard.target.z};
    for (int i = 0; i < 6; ++i) {
        view[i] = floats[i];
    }
}

}  // extern "C"
