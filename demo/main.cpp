// Traces one fixed ray against the unit sphere and prints the report.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "geometry/geometry.hpp"

namespace {

void print_vec3(const char* label, const geometry::Vec3& v) {
    std::printf("%s%f %f %f\n", label, double{v.x}, double{v.y}, double{v.z});
}

}  // namespace

int main() {
    using geometry::Ray;

    // The origin's z is the float nearest sqrt(2)/2 (bits 0x3F3504F3).
    const Ray ray{{3.0F, 0.0F, 0x1.6a09e6p-1F}, {-1.0F, 0.0F, 0.0F}};
    Ray result{};

    print_vec3("Rayon initial : ", ray.origin);
    print_vec3("                ", ray.direction);
    std::printf("Nombre intersections  : %d\n", geometry::count_intersections(ray));

    if (geometry::intersect_sphere(ray, result.origin) == 1) {
        print_vec3("Pos intersection : ", result.origin);
    } else {
        std::printf("Pas d'intersection\n");
    }

    if (geometry::reflect_on_sphere(ray, result) == 1) {
        print_vec3("Rayon reflechi : ", result.origin);
        print_vec3("                 ", result.direction);
    } else {
        std::printf("Pas de reflexion\n");
    }

    // A report that did not reach its destination (a full disk, a closed
    // pipe) is a failure, not a run that printed six lines.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "raysphere: cannot write the report to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
