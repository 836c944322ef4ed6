#pragma once

#include <embree3/rtcore.h>

#include <cstddef>

#include "geometry/geometry.hpp"

// Our rays as Embree 3 takes them, with t in (0, t_far): one at a time, or
// sixteen to a packet.
namespace embree_sphere {

inline RTCRayHit ray_hit_of(const geometry::Ray& ray, float t_far) {
    RTCRayHit r{};
    r.ray.org_x = ray.origin.x;
    r.ray.org_y = ray.origin.y;
    r.ray.org_z = ray.origin.z;
    r.ray.dir_x = ray.direction.x;
    r.ray.dir_y = ray.direction.y;
    r.ray.dir_z = ray.direction.z;
    r.ray.tnear = 0.0F;
    r.ray.tfar = t_far;
    r.ray.mask = ~0U;
    r.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    return r;
}

// rays[i, i + 16) of rays[0, n) into a packet; the lanes past n repeat
// rays[i] and are switched off in `valid`.
inline void packet_of(const geometry::Ray* rays, std::size_t i, std::size_t n, float t_far,
                      RTCRayHit16& packet, int (&valid)[16]) {
    for (std::size_t j = 0; j < 16; ++j) {
        const bool in = i + j < n;
        valid[j] = in ? -1 : 0;
        const geometry::Ray& ray = rays[in ? i + j : i];
        packet.ray.org_x[j] = ray.origin.x;
        packet.ray.org_y[j] = ray.origin.y;
        packet.ray.org_z[j] = ray.origin.z;
        packet.ray.dir_x[j] = ray.direction.x;
        packet.ray.dir_y[j] = ray.direction.y;
        packet.ray.dir_z[j] = ray.direction.z;
        packet.ray.tnear[j] = 0.0F;
        packet.ray.tfar[j] = t_far;
        packet.ray.mask[j] = ~0U;
        packet.hit.geomID[j] = RTC_INVALID_GEOMETRY_ID;
    }
}

}  // namespace embree_sphere
