#pragma once

#include <cstddef>
#include <vector>

#include "geometry/geometry.hpp"

// Spheres as Embree 3 sees them: one RTC_GEOMETRY_TYPE_SPHERE_POINT geometry
// with a point per sphere (the unit sphere at the origin unless given), in a
// committed scene of its own (Embree's BVH) on a device with one thread.  Each
// call sets up Embree's rays from ours, with t in (0, inf), traces them and
// forms each hit point as origin + t*direction in float, as an Embree user
// would.
namespace embree_sphere {

enum class Mode { one, sixteen, stream };  // rtcIntersect1, rtcIntersect16, rtcIntersect1M

class Scene {
public:
    Scene();
    explicit Scene(const std::vector<geometry::Sphere>& spheres);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // index, when not null, gets the hit sphere's position in the list.
    void intersect(Mode mode, const geometry::Ray* rays, std::size_t n, geometry::Vec3* points, int* found,
                   std::size_t* index = nullptr) const;

private:
    struct State;
    State* state_;
};

}  // namespace embree_sphere
