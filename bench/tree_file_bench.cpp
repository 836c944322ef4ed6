// The tree's batch closest_hit over scenes read from files, one thread, for
// the comparison with the WebAssembly module under node
// (web/tests/measure_scene.mjs writes the files and times the module on them).
// Each file: uint32 m and n, then m spheres of 4 floats and n rays of 6,
// little-endian.  Prints the median and the lowest time per ray of `rounds`
// calls.
//
//   tree_file_bench [--rounds N] <scene.bin>...

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "geometry/geometry.hpp"

namespace {

struct Scene {
    std::vector<geometry::Sphere> spheres;
    std::vector<geometry::Ray> rays;
};

bool read_scene(const char* path, Scene& scene) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    std::uint32_t counts[2] = {0, 0};
    bool ok = std::fread(counts, sizeof counts, 1, file) == 1;
    if (ok) {
        scene.spheres.resize(counts[0]);
        scene.rays.resize(counts[1]);
        ok = std::fread(scene.spheres.data(), sizeof(geometry::Sphere), counts[0], file) == counts[0] &&
             std::fread(scene.rays.data(), sizeof(geometry::Ray), counts[1], file) == counts[1];
    }
    std::fclose(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    int first = 1;
    if (argc >= 3 && std::strcmp(argv[1], "--rounds") == 0) {
        rounds = std::atoi(argv[2]);
        first = 3;
    }
    if (rounds < 1 || first >= argc) {
        std::fprintf(stderr, "usage: tree_file_bench [--rounds N] <scene.bin>...\n");
        return 2;
    }
    std::printf("file | native ns per ray, median (lowest)\n");
    for (int i = first; i < argc; ++i) {
        Scene scene;
        if (!read_scene(argv[i], scene)) {
            std::fprintf(stderr, "tree_file_bench: cannot read %s\n", argv[i]);
            return 1;
        }
        const geometry::SphereTree tree(scene.spheres.data(), scene.spheres.size());
        const std::size_t n = scene.rays.size();
        std::vector<geometry::Hit> hits(n);
        std::vector<std::size_t> index(n);
        std::vector<int> found(n);
        std::vector<double> per_ray;
        for (int round = 0; round < rounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            geometry::closest_hit(scene.rays.data(), n, tree, 0.0F, std::numeric_limits<float>::infinity(),
                                  hits.data(), index.data(), found.data());
            const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
            per_ray.push_back(took.count() / static_cast<double>(n));
        }
        std::sort(per_ray.begin(), per_ray.end());
        std::printf("%s | %.1f (%.1f)\n", argv[i], per_ray[per_ray.size() / 2], per_ray.front());
    }
    return 0;
}
