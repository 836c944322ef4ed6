/*
 * Builds an Embree scene from a list of spheres and traces rays through it by one of three Embree
 * calls. The constructor fills and commits the geometry, then the scene, which has to happen
 * before any tracing. Each mode converts the rays, lets Embree record the hits in the converted
 * copies, and passes them to one shared lambda that fills the caller's arrays. The device, the
 * scene and a reusable ray buffer live in State until the destructor releases them.
 */
#include "embree_sphere.hpp"

#include "embree_rays.hpp"

#include <embree3/rtcore.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace embree_sphere {

using geometry::Ray;
using geometry::Vec3;

// Defined here so that the header needs no Embree types. The stream buffer is scratch space kept
// between calls, so two threads must not use Mode::stream on the same Scene at once.
struct Scene::State {
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    mutable std::vector<RTCRayHit> stream;
};

namespace {

// Ends the whole process on failure, so code after a call can rely on the condition.
void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "embree: %s\n", what);
        std::exit(1);
    }
}

// Here t counts lengths of the direction, which need not be a unit vector: direction (0, 0, 2) and
// t = 1.5 move the point by 3.
Vec3 point_at(const Ray& ray, float t) {
    return {ray.origin.x + t * ray.direction.x, ray.origin.y + t * ray.direction.y,
            ray.origin.z + t * ray.direction.z};
}

}  // namespace

Scene::Scene() : Scene(std::vector<geometry::Sphere>{{{0.0F, 0.0F, 0.0F}, 1.0F}}) {}

Scene::Scene(const std::vector<geometry::Sphere>& spheres) : state_(new State) {
    state_->device = rtcNewDevice("threads=1");
    require(state_->device != nullptr, "no device");
    state_->scene = rtcNewScene(state_->device);
    RTCGeometry sphere = rtcNewGeometry(state_->device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
    // Embree owns this buffer. Each sphere takes four floats, x, y, z and radius, and its position
    // becomes the primID: the third sphere fills floats 8 to 11 and is reported as 2.
    auto* vertex = static_cast<float*>(rtcSetNewGeometryBuffer(
        sphere, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), spheres.size()));
    require(vertex != nullptr, "no vertex buffer");
    for (const geometry::Sphere& s : spheres) {
        *vertex++ = s.center.x;
        *vertex++ = s.center.y;
        *vertex++ = s.center.z;
        *vertex++ = s.radius;
    }
    rtcCommitGeometry(sphere);
    rtcAttachGeometry(state_->scene, sphere);
    // This gives up only our own reference; the scene keeps the attached geometry alive.
    rtcReleaseGeometry(sphere);
    rtcCommitScene(state_->scene);
    // Embree holds on to the first error until it is asked, so this one check covers the set-up
    // calls above.
    require(rtcGetDeviceError(state_->device) == RTC_ERROR_NONE, "scene set-up failed");
}

Scene::~Scene() {
    rtcReleaseScene(state_->scene);
    rtcReleaseDevice(state_->device);
    delete state_;
}

void Scene::intersect(Mode mode, const Ray* rays, std::size_t n, Vec3* points, int* found,
                      std::size_t* index) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    // On a miss only the flag is written; the point and index keep what the caller had there.
    auto write = [&](std::size_t i, bool hit, float t, unsigned primitive) {
        found[i] = hit ? 1 : 0;
        if (hit) {
            points[i] = point_at(rays[i], t);
            if (index != nullptr) {
                index[i] = primitive;
            }
        }
    };
    switch (mode) {
        case Mode::one:
            for (std::size_t i = 0; i < n; ++i) {
                RTCRayHit r = ray_hit_of(rays[i], std::numeric_limits<float>::infinity());
                // Embree lowers tfar to the hit distance and sets geomID; after a miss geomID is
                // still the invalid value it started with.
                rtcIntersect1(state_->scene, &context, &r);
                write(i, r.hit.geomID != RTC_INVALID_GEOMETRY_ID, r.ray.tfar, r.hit.primID);
            }
            break;
        case Mode::sixteen:
            for (std::size_t i = 0; i < n; i += 16) {
                // The 16-wide call requires both the packet and the mask to be aligned to 64
                // bytes.
                alignas(64) RTCRayHit16 packet{};
                alignas(64) int valid[16];
                packet_of(rays, i, n, std::numeric_limits<float>::infinity(), packet, valid);
                rtcIntersect16(valid, state_->scene, &context, &packet);
                // Skips the switched-off lanes of the last packet: with n = 20, the packet at i =
                // 16 yields only lanes 0 to 3.
                for (std::size_t j = 0; j < 16 && i + j < n; ++j) {
                    write(i + j, packet.hit.geomID[j] != RTC_INVALID_GEOMETRY_ID, packet.ray.tfar[j],
                          packet.hit.primID[j]);
                }
            }
            break;
        case Mode::stream:
            state_->stream.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                state_->stream[i] = ray_hit_of(rays[i], std::numeric_limits<float>::infinity());
            }
            // The rays are traced in place, so result i stays at index i. The count is passed as
            // unsigned, so n has to fit in one.
            rtcIntersect1M(state_->scene, &context, state_->stream.data(), static_cast<unsigned>(n),
                           sizeof(RTCRayHit));
            for (std::size_t i = 0; i < n; ++i) {
                const RTCRayHit& r = state_->stream[i];
                write(i, r.hit.geomID != RTC_INVALID_GEOMETRY_ID, r.ray.tfar, r.hit.primID);
            }
            break;
    }
}

}  // namespace embree_sphere
