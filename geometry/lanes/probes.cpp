// What the tests and the benchmark look at inside the batch: the targets
// compiled, the certain-miss filter's verdicts, and the floor of a batch that
// only loads and stores.  Compiled once for each Highway target.

#include <cstddef>
#include <cstdint>

#include "geometry/lanes/probes.hpp"
#include "geometry/records.hpp"

// Re-includes this file once per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "geometry/lanes/probes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "geometry/lanes/lanes-inl.h"
#include "geometry/lanes/layout-inl.h"
#include "geometry/lanes/ray_blocks-inl.h"

HWY_BEFORE_NAMESPACE();
namespace geometry::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// flags[i] = 1 where the filter takes rays[i] for a certain miss, else 0:
// for the tests and the benchmark's hit rate.
void certain_miss_flags(const Ray* rays, std::size_t n, int* flags) {
    const std::size_t block = hn::Lanes(DW());
    const hn::Rebind<std::int32_t, DW> di;
    for (std::size_t i = 0; i < n; i += block) {
        Ray padded[2 * max_lanes] = {};
        std::int32_t lanes[2 * max_lanes] = {};
        for (std::size_t j = i; j < n && j < i + block; ++j) {
            padded[j - i] = rays[j];
        }
        const MW miss = certain_misses(load_block(padded));
        hn::StoreU(hn::IfThenElseZero(hn::RebindMask(di, miss), hn::Set(di, 1)), di, lanes);
        for (std::size_t j = i; j < n && j < i + block; ++j) {
            flags[j] = lanes[j - i];
        }
    }
}

// The floor of a batch that decides every ray a miss: the blocks loaded into
// float lanes and a flag stored for each ray, and between them only what keeps
// the loads alive (the six components or-ed, compared with a pattern no ray
// of the benchmark has), for the benchmark.
void read_write_only(const Ray* rays, std::size_t n, int* flags) {
    const DW dw;
    const hn::RebindToUnsigned<DW> du;
    const hn::Rebind<std::int32_t, DW> di;
    const std::size_t block = hn::Lanes(dw);
    std::size_t i = 0;
    for (; i + block <= n; i += block) {
        const Block b = load_block(rays + i);
        const auto any = hn::Or(hn::Or(hn::Or(hn::BitCast(du, VW(b.ox)), hn::BitCast(du, VW(b.oy))),
                                       hn::Or(hn::BitCast(du, VW(b.oz)), hn::BitCast(du, VW(b.dx)))),
                                hn::Or(hn::BitCast(du, VW(b.dy)), hn::BitCast(du, VW(b.dz))));
        const auto odd = hn::RebindMask(di, hn::Eq(any, hn::Set(du, 1U)));
        hn::StoreU(hn::IfThenElseZero(odd, hn::Set(di, 1)), di, reinterpret_cast<std::int32_t*>(flags + i));
    }
    for (; i < n; ++i) {
        flags[i] = 0;
    }
}

}  // namespace geometry::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace geometry {

HWY_EXPORT(certain_miss_flags);
HWY_EXPORT(read_write_only);

std::int64_t detail::batch_targets() { return HWY_TARGETS; }

void detail::certain_miss_flags(const Ray* rays, std::size_t n, int* flags) {
    HWY_DYNAMIC_DISPATCH(certain_miss_flags)(rays, n, flags);
}

void detail::read_write_only(const Ray* rays, std::size_t n, int* flags) {
    HWY_DYNAMIC_DISPATCH(read_write_only)(rays, n, flags);
}

}  // namespace geometry
#endif  // HWY_ONCE
