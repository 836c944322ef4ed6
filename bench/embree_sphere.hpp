#pragma once

#include <cstddef>

#include "geometry/geometry.hpp"

// The unit sphere as Embree 3 sees it: one RTC_GEOMETRY_TYPE_SPHERE_POINT of
// radius 1 at the origin, in a scene of its own on a device with one thread.
// Each call sets up Embree's rays from ours, traces them and forms each hit
// point as origin + t*direction in float, as an Embree user would.
namespace embree_sphere {

enum class Mode { one, sixteen, stream };  // rtcIntersect1, rtcIntersect16, rtcIntersect1M

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void intersect(Mode mode, const geometry::Ray* rays, std::size_t n, geometry::Vec3* points, int* hits) const;

private:
    struct State;
    State* state_;
};

}  // namespace embree_sphere
