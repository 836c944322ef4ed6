// Traces one fixed ray against the unit sphere and prints the report.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "geometry/geometry.hpp"
#include "report.hpp"

int main() {
    // The origin's z is the float nearest sqrt(2)/2 (bits 0x3F3504F3).
    const geometry::Ray ray{{3.0F, 0.0F, 0x1.6a09e6p-1F}, {-1.0F, 0.0F, 0.0F}};

    char text[report::capacity];
    const std::size_t length = report::format(ray, text, sizeof text);
    std::fwrite(text, 1, length < sizeof text ? length : sizeof text - 1, stdout);

    // A report that did not reach its destination (a full disk, a closed
    // pipe) is a failure, not a run that printed six lines.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "raysphere: cannot write the report to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
