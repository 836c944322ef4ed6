// batch_timer ROUTINE RAYS SPHERES REPEATS: the best of REPEATS timings, in
// seconds, of one call of the library's batch ROUTINE (closest_hit,
// count_intersections or intersect_sphere) over the rays of the raw float32
// file RAYS (n x 6) against the spheres of SPHERES (m x 4), on this thread.
// python/bench/run.py writes the files and times the same call from Python.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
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

    std::vector<geometry::Hit> hits(n);
    std::vector<geometry::Vec3> points(n);
    std::vector<std::size_t> index(n);
    std::vector<int> found(n);
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (routine == "closest_hit") {
            geometry::closest_hit(rays.data(), n, spheres.data(), spheres.size(), 0.0F,
                                  std::numeric_limits<float>::infinity(), hits.data(), index.data(), found.data());
        } else if (routine == "count_intersections") {
            geometry::count_intersections(rays.data(), n, found.data());
        } else if (routine == "intersect_sphere") {
            geometry::intersect_sphere(rays.data(), n, points.data(), found.data());
        } else {
            std::fprintf(stderr, "batch_timer: unknown routine %s\n", routine.c_str());
            return 2;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    std::printf("%.9f\n", best);
    return 0;
}
