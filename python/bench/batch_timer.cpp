// batch_timer ROUTINE RAYS SPHERES REPEATS: the best of REPEATS timings, in
// seconds of this process's processor time (std::clock: on a shared machine,
// the time the call took, not the neighbours' share), of one call of the library's batch ROUTINE (closest_hit,
// count_intersections or intersect_sphere) over the rays of the raw float32
// file RAYS (n x 6) against the spheres of SPHERES (m x 4), on this thread.
// Each call writes into the same output arrays.
// python/bench/run.py writes the files and times the same call from Python.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"

namespace {

template <typename Record>
std::vector<Record> read_records(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<Record> records(bytes.size() / sizeof(Record));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(records.size() * sizeof(Record)),
              reinterpret_cast<char*>(records.data()));
    return records;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: batch_timer ROUTINE RAYS SPHERES REPEATS\n");
        return 2;
    }
    const std::string routine = argv[1];
    const std::vector<geometry::Ray> rays = read_records<geometry::Ray>(argv[2]);
    const std::vector<geometry::Sphere> spheres = read_records<geometry::Sphere>(argv[3]);
    const int repeats = std::atoi(argv[4]);
    const std::size_t n = rays.size();

    std::unique_ptr<geometry::Hit[]> hits(new geometry::Hit[n]);
    std::unique_ptr<geometry::Vec3[]> points(new geometry::Vec3[n]);
    std::unique_ptr<std::size_t[]> index(new std::size_t[n]);
    std::unique_ptr<int[]> found(new int[n]);
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const std::clock_t start = std::clock();
        if (routine == "closest_hit") {
            geometry::closest_hit(rays.data(), n, spheres.data(), spheres.size(), 0.0F,
                                  std::numeric_limits<float>::infinity(), hits.get(), index.get(), found.get());
        } else if (routine == "count_intersections") {
            geometry::count_intersections(rays.data(), n, found.get());
        } else if (routine == "intersect_sphere") {
            geometry::intersect_sphere(rays.data(), n, points.get(), found.get());
        } else {
            std::fprintf(stderr, "batch_timer: unknown routine %s\n", routine.c_str());
            return 2;
        }
        const double elapsed = static_cast<double>(std::clock() - start) / static_cast<double>(CLOCKS_PER_SEC);
        best = std::min(best, elapsed);
    }
    std::printf("%.9f\n", best);
    return 0;
}
