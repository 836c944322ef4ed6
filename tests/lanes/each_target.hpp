#pragma once

// Runs a check once with each batch target compiled into the library and run
// by this processor forced, or once where the batch is plain loops.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "geometry/lanes/probes.hpp"

#if RAYSPHERE_BATCH_HIGHWAY
#include <hwy/targets.h>
#endif

namespace test_support {

// Returns the names of what it ran.
inline std::string for_each_target(const std::function<void()>& check) {
    const std::int64_t compiled = geometry::detail::batch_targets();
    if (compiled == 0) {
        check();
        return "plain loops";
    }
#if RAYSPHERE_BATCH_HIGHWAY
    std::string names;
    const std::int64_t runnable = compiled & hwy::SupportedTargets();
    for (std::int64_t rest = runnable; rest != 0; rest &= rest - 1) {
        const std::int64_t target = rest & -rest;
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(std::string("target ") + hwy::TargetName(target));
        check();
        names += std::string(names.empty() ? "" : " ") + hwy::TargetName(target);
    }
    hwy::SetSupportedTargetsForTest(0);
    EXPECT_FALSE(names.empty()) << "no batch target runs here";
    return names;
#else
    ADD_FAILURE() << "the library has Highway targets, the test was built without Highway";
    return "";
#endif
}

}  // namespace test_support
