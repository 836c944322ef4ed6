#pragma once

#include <cstdint>

namespace geometry::detail {

// The Highway targets the batch routines were compiled for, as a mask of
// HWY_* bits; 0 where they are plain loops over the one-ray routines.
std::int64_t batch_targets();

}  // namespace geometry::detail
