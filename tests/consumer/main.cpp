// Reflects the demo's ray, alone and in a batch, and checks the results'
// bits: exit status 0 when the library works as linked from outside.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "geometry/geometry.hpp"

namespace {

std::uint32_t bits(float value) {
    std::uint32_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

}  // namespace

int main() {
    const geometry::Ray ray{{3.0F, 0.0F, 0x1.6a09e6p-1F}, {-1.0F, 0.0F, 0.0F}};
    geometry::Ray out{};
    if (geometry::reflect_on_sphere(ray, out) != 1 || bits(out.origin.x) != 0x3F3504F4U ||
        bits(out.direction.x) != 0x34104448U || bits(out.direction.z) != 0x3F800000U) {
        std::fprintf(stderr, "consumer: unexpected reflection\n");
        return 1;
    }
    // The batch routine (SIMD where the library was built with Highway).
    geometry::Ray rays[3] = {ray, {{0.0F, 2.0F, -5.0F}, {0.0F, 0.0F, 1.0F}}, ray};
    int hits[3] = {};
    geometry::reflect_on_sphere(rays, 3, rays, hits);
    if (hits[0] != 1 || hits[1] != 0 || hits[2] != 1 || bits(rays[2].direction.x) != 0x34104448U ||
        bits(rays[1].origin.y) != bits(2.0F)) {
        std::fprintf(stderr, "consumer: unexpected batch reflection\n");
        return 1;
    }
    std::printf("consumer: ok\n");
    return 0;
}
