// Must not compile: the library's internal headers are not on a consumer's
// include path (check_consumer.cmake expects this build to fail).
#include "geometry/numeric/rounding.hpp"

int main() { return static_cast<int>(geometry::detail::to_single(0.0)); }
