// The probes of probes.hpp without Highway: no targets, no filter, nothing
// loaded.

#include <cstddef>
#include <cstdint>

#include "geometry/lanes/probes.hpp"
#include "geometry/records.hpp"

namespace geometry::detail {

std::int64_t batch_targets() { return 0; }

void certain_miss_flags(const Ray* /* rays */, std::size_t n, int* flags) {
    for (std::size_t i = 0; i < n; ++i) {
        flags[i] = 0;
    }
}

void read_write_only(const Ray* /* rays */, std::size_t n, int* flags) {
    for (std::size_t i = 0; i < n; ++i) {
        flags[i] = 0;
    }
}

}  // namespace geometry::detail
