// Traces a path of bounces inside the unit sphere and prints its points, one
// line each: the bounce number and x y z.  The path starts at (1, 0, 0) in the
// plane z = 0 along a chord that spans 17/40 of a turn, so its points draw a
// star with 40 tips.
//
//   paths [-h | --help] [<bounces>]     (default 40)

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/geometry.hpp"

namespace {

constexpr long max_bounces = 100000000;

void print_usage(std::FILE* stream) {
    std::fprintf(stream,
                 "usage: paths [<bounces>]\n"
                 "  Prints a path of bounces inside the unit sphere, a line per point: the\n"
                 "  bounce number and x y z; 40 bounces by default, 0 to %ld.\n"
                 "options:\n"
                 "  -h, --help   print this help and exit\n",
                 max_bounces);
}

int usage_error(const char* message, const char* argument) {
    std::fprintf(stderr, "paths: %s%s\n", message, argument);
    print_usage(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Step: help wherever it is asked for; any other argument that starts
    // with '-' and is not a number is an option this program lacks.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            print_usage(stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    if (argc >= 2 && argv[1][0] == '-' && !(argv[1][1] >= '0' && argv[1][1] <= '9')) {
        return usage_error("unknown option ", argv[1]);
    }
    if (argc > 2) {
        return usage_error("expected at most one argument, the number of bounces", "");
    }
    long bounces = 40;
    if (argc == 2) {
        char* end = nullptr;
        errno = 0;
        bounces = std::strtol(argv[1], &end, 10);
        if (errno != 0 || end == argv[1] || *end != '\0' || bounces < 0 || bounces > max_bounces) {
            return usage_error("the number of bounces must be a whole number in range", "");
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
