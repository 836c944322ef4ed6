// Traces a path of bounces inside the unit sphere and prints its points, one
// line each: the bounce number and x y z.  The path starts at (1, 0, 0) in the
// plane z = 0 along a chord that spans 17/40 of a turn, so its points draw a
// star with 40 tips.
//
//   paths [<bounces>]     (default 40)

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/geometry.hpp"

namespace {

constexpr long max_bounces = 100000000;

int usage() {
    std::fprintf(stderr, "usage: paths [<bounces>]  (a whole number from 0 to %ld, default 40)\n", max_bounces);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long bounces = 40;
    if (argc > 2) {
        return usage();
    }
    if (argc == 2) {
        char* end = nullptr;
        errno = 0;
        bounces = std::strtol(argv[1], &end, 10);
        if (errno != 0 || end == argv[1] || *end != '\0' || bounces < 0 || bounces > max_bounces) {
            return usage();
        }
    }

    // The chord from (1, 0, 0) to (cos a, sin a, 0) with a = 2*pi*17/40, as
    // floats written out, so that no math library's cosine changes the path.
    geometry::Ray ray{{1, 0, 0}, {-0x1.e419p+0F, 0x1.d0e2e2p-2F, 0}};

    std::printf("0 %.9g %.9g %.9g\n", double{ray.origin.x}, double{ray.origin.y}, double{ray.origin.z});
    for (long bounce = 1; bounce <= bounces; ++bounce) {
        if (geometry::reflect_from_surface(ray, ray) == 0) {
            std::fprintf(stderr, "paths: the ray left the sphere at bounce %ld\n", bounce);
            return 1;
        }
        std::printf("%ld %.9g %.9g %.9g\n", bounce, double{ray.origin.x}, double{ray.origin.y},
                    double{ray.origin.z});
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "paths: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
