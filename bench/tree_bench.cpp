// The tree beside Embree 3's BVH over sphere points (RTC_GEOMETRY_TYPE_SPHERE_POINT,
// one thread), over scenes of 1 to 1,048,576 spheres and two sets of 65,536
// rays: camera rays from one origin on a pixel grid, and scattered rays from
// random spheres' surfaces in random directions (outward), as bounces make
// them.  Per ray: the tree's batch and one-ray closest_hit, the array's loop
// (one-ray and batch, up to 16,384 spheres, on a slice of the rays),
// rtcIntersect1 and rtcIntersect16 (ray set-up counted); the tree's occluded
// against rtcOccluded16; the tree's batches and the loop's batch again with
// each ray over its own interval (leaving.hpp: the same answers), as
// tree_each, occ_each and loop_each; the build against Embree's geometry set-up and
// rtcCommitScene; bytes the tree keeps per sphere; the batch's time split
// (set_up, nodes, filter: each step with those before it, tree/probes.hpp).
// Each figure is the median of interleaved rounds.  Writes a table on stdout
// and, with --json <path>, the figures for docs/figures/draw_tree.py.  With
// --copies, one scene alone: 100,000 copies of one sphere among 1,000 others,
// on a slice of 1,024 rays of each set.
//
//   tree_bench [--rounds N] [--largest M] [--json path] [--copies]

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geometry/geometry.hpp"
#include "geometry/tree/access.hpp"
#include "geometry/tree/probes.hpp"
#include "geometry/tree/ray_order.hpp"
#include "leaving.hpp"
#if RAYSPHERE_EMBREE
#include <embree3/rtcore.h>

#include "embree_rays.hpp"
#endif

// Step: every allocation counted, so that the tree's bytes are what it asked for.
namespace {
std::size_t live_bytes = 0;
}  // namespace

// Out of line: GCC, seeing malloc in operator new and free in operator delete
// inlined into one caller, warns of a mismatch that the offsets make right.
#if defined(__GNUC__)
#define COUNTED_ALLOCATION __attribute__((noinline))
#else
#define COUNTED_ALLOCATION
#endif

COUNTED_ALLOCATION void* operator new(std::size_t size) {
    void* block = std::malloc(size + 16);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(block, &size, sizeof size);
    live_bytes += size;
    return static_cast<char*>(block) + 16;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    // Over-aligned blocks: the size, then the offset to the malloc'ed block.
    const auto a = static_cast<std::size_t>(align);
    char* raw = static_cast<char*>(std::malloc(size + a + 32));
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    char* user = raw + 32;
    user += (a - reinterpret_cast<std::uintptr_t>(user) % a) % a;
    const std::size_t offset = static_cast<std::size_t>(user - raw);
    std::memcpy(user - 16, &size, sizeof size);
    std::memcpy(user - 8, &offset, sizeof offset);
    live_bytes += size;
    return user;
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
COUNTED_ALLOCATION void operator delete(void* p) noexcept {
    if (p != nullptr) {
        char* block = static_cast<char*>(p) - 16;
        std::size_t size = 0;
        std::memcpy(&size, block, sizeof size);
        live_bytes -= size;
        std::free(block);
    }
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept {
    if (p != nullptr) {
        char* user = static_cast<char*>(p);
        std::size_t size = 0;
        std::size_t offset = 0;
        std::memcpy(&size, user - 16, sizeof size);
        std::memcpy(&offset, user - 8, sizeof offset);
        live_bytes -= size;
        std::free(user - offset);
    }
}
void operator delete[](void* p, std::align_val_t a) noexcept { operator delete(p, a); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { operator delete(p, a); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { operator delete(p, a); }

namespace {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;
using geometry::SphereTree;
using geometry::Vec3;
using Clock = std::chrono::steady_clock;

constexpr std::size_t side = 256;  // camera pixels per side: 65,536 rays
constexpr std::size_t loop_most = 16384;
constexpr float far_t = INFINITY;

// m spheres of radius 0.2 to 0.4 at random points of a cube of m unit cells.
std::vector<Sphere> scene(std::size_t m) {
    std::mt19937 rng(static_cast<std::uint32_t>(m) * 2654435761U);
    const double extent = std::cbrt(static_cast<double>(m));
    std::uniform_real_distribution<double> place(-extent / 2, extent / 2);
    std::uniform_real_distribution<double> size(0.2, 0.4);
    std::vector<Sphere> spheres;
    for (std::size_t i = 0; i < m; ++i) {
        spheres.push_back(
            {{static_cast<float>(place(rng)), static_cast<float>(place(rng)), static_cast<float>(place(rng))},
             static_cast<float>(size(rng))});
    }
    if (m == 1) {
        spheres[0] = {{0.0F, 0.0F, 0.0F}, 0.3F};
    }
    return spheres;
}

// A pinhole at (0, 0, -1.5 e - 1) looking along +z, where the scene spans e:
// the view takes in the whole front of the cube.
std::vector<Ray> camera(std::size_t m) {
    const double extent = std::cbrt(static_cast<double>(m));
    const auto z = static_cast<float>(-1.5 * extent - 1.0);
    std::vector<Ray> rays;
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            rays.push_back(
                {{0.0F, 0.0F, z},
                 {static_cast<float>(((static_cast<double>(x) + 0.5) / side * 2 - 1) * 0.5),
                  static_cast<float>(((static_cast<double>(y) + 0.5) / side * 2 - 1) * 0.5), 1.0F}});
        }
    }
    return rays;
}

// Origins on random spheres' surfaces, directions random in the outward half.
std::vector<Ray> scattered(const std::vector<Sphere>& spheres) {
    std::mt19937 rng(99);
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<std::size_t> pick(0, spheres.size() - 1);
    std::vector<Ray> rays;
    while (rays.size() < side * side) {
        const Sphere& s = spheres[pick(rng)];
        double u[3] = {normal(rng), normal(rng), normal(rng)};
        double v[3] = {normal(rng), normal(rng), normal(rng)};
        const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const double k = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) < 0 ? -1.0 : 1.0;
        rays.push_back({{static_cast<float>(s.center.x + s.radius * u[0] / lu),
                         static_cast<float>(s.center.y + s.radius * u[1] / lu),
                         static_cast<float>(s.center.z + s.radius * u[2] / lu)},
                        {static_cast<float>(k * v[0] / lv), static_cast<float>(k * v[1] / lv),
                         static_cast<float>(k * v[2] / lv)}});
    }
    return rays;
}

// 100,000 copies of one sphere in the middle of scene(1000), after it.
constexpr std::size_t copies_scene = 101000;
std::vector<Sphere> scene_of_copies() {
    std::vector<Sphere> spheres = scene(1000);
    spheres.resize(copies_scene, Sphere{{0.0F, 0.0F, 0.0F}, 1.0F});
    return spheres;
}

// A slice of a set of rays: every 64th, 1,024 of 65,536.
std::vector<Ray> every_64th(const std::vector<Ray>& rays) {
    std::vector<Ray> slice;
    for (std::size_t i = 0; i < rays.size(); i += 64) {
        slice.push_back(rays[i]);
    }
    return slice;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

#if RAYSPHERE_EMBREE
// Embree's scene over the same spheres: geometry set-up and commit timed together.
struct EmbreeScene {
    RTCScene scene = nullptr;
    double build_seconds = 0.0;
    EmbreeScene(RTCDevice device, const std::vector<Sphere>& spheres) {
        const Clock::time_point start = Clock::now();
        scene = rtcNewScene(device);
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
        auto* vertex = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), spheres.size()));
        for (const Sphere& s : spheres) {
            *vertex++ = s.center.x;
            *vertex++ = s.center.y;
            *vertex++ = s.center.z;
            *vertex++ = s.radius;
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene);
        build_seconds = seconds_since(start);
    }
    ~EmbreeScene() { rtcReleaseScene(scene); }
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    void intersect1(const std::vector<Ray>& rays, std::vector<int>& found) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        for (std::size_t i = 0; i < rays.size(); ++i) {
            RTCRayHit r = embree_sphere::ray_hit_of(rays[i], far_t);
            rtcIntersect1(scene, &context, &r);
            found[i] = r.hit.geomID != RTC_INVALID_GEOMETRY_ID ? 1 : 0;
        }
    }

    template <bool occlusion>
    void sixteen(const std::vector<Ray>& rays, std::vector<int>& found) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        for (std::size_t i = 0; i < rays.size(); i += 16) {
            alignas(64) RTCRayHit16 packet{};
            alignas(64) int valid[16];
            embree_sphere::packet_of(rays.data(), i, rays.size(), far_t, packet, valid);
            if (occlusion) {
                rtcOccluded16(valid, scene, &context, &packet.ray);
            } else {
                rtcIntersect16(valid, scene, &context, &packet);
            }
            for (std::size_t j = 0; j < 16 && i + j < rays.size(); ++j) {
                found[i + j] = occlusion ? (packet.ray.tfar[j] < 0.0F ? 1 : 0)
                                         : (packet.hit.geomID[j] != RTC_INVALID_GEOMETRY_ID ? 1 : 0);
            }
        }
    }
};
#endif

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print_usage(std::FILE* stream) {
    std::fprintf(stream,
                 "usage: tree_bench [--rounds N] [--largest M] [--json path] [--copies]\n"
                 "  Times the sphere tree beside Embree (when built with it) over scenes of 1 to\n"
                 "  1,048,576 spheres and prints a table.\n"
                 "options:\n"
                 "  --rounds N    interleaved rounds per figure, the median kept (default 5)\n"
                 "  --largest M   the largest scene, in spheres (default 1048576)\n"
                 "  --json path   also write the figures there, for docs/figures/draw_tree.py\n"
                 "  --copies      only 100,000 copies of one sphere among 1,000 others, 1,024 rays\n"
                 "  -h, --help    print this help and exit\n");
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "tree_bench: %s\n", message.c_str());
    print_usage(stderr);
    return 2;
}

// A whole number from 1 to `max`, or 0.
unsigned long parse_count(const char* text, unsigned long max) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value < 1 || value > max) {
        return 0;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::size_t largest = 1048576;
    bool copies = false;
    const char* json = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            print_usage(stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--copies") {
            copies = true;
            --i;  // takes no value
            continue;
        }
        if (option != "--rounds" && option != "--largest" && option != "--json") {
            return usage_error("unknown option " + option);
        }
        if (i + 1 == argc) {
            return usage_error(option + " takes a value");
        }
        if (option == "--rounds") {
            rounds = static_cast<int>(parse_count(argv[i + 1], 1000));
            if (rounds == 0) {
                return usage_error("--rounds takes a whole number from 1 to 1000");
            }
        } else if (option == "--largest") {
            largest = static_cast<std::size_t>(parse_count(argv[i + 1], 1UL << 30));
            if (largest == 0) {
                return usage_error("--largest takes a whole number of spheres");
            }
        } else {
            json = argv[i + 1];
        }
    }
#if RAYSPHERE_EMBREE
    RTCDevice device = rtcNewDevice("threads=1");
#endif
    std::FILE* out = json != nullptr ? std::fopen(json, "w") : nullptr;
    if (out != nullptr) {
        std::fprintf(out, "[\n");
    }
    bool first_row = true;
    std::printf("%9s %-9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "spheres",
                "rays", "tree", "tree_each", "tree_one", "loop_one", "loop_bat", "loop_each", "embree1",
                "embree16", "occluded", "occ_each", "emb_occ16", "set_up", "nodes", "filter", "leaves",
                "hits");
    const std::vector<std::size_t> sizes =
        copies ? std::vector<std::size_t>{copies_scene}
               : std::vector<std::size_t>{1, 64, 1024, 16384, 262144, 1048576};
    for (const std::size_t m : sizes) {
        if (m > largest) {
            break;
        }
        const std::vector<Sphere> spheres = copies ? scene_of_copies() : scene(m);
        // Step: builds, interleaved with Embree's, medians.
        std::vector<double> tree_build, embree_build;
        std::size_t bytes = 0;
        for (int round = 0; round < rounds; ++round) {
            const std::size_t before = live_bytes;
            const Clock::time_point start = Clock::now();
            const SphereTree tree(spheres.data(), m);
            tree_build.push_back(seconds_since(start));
            bytes = live_bytes - before;
#if RAYSPHERE_EMBREE
            const EmbreeScene peer(device, spheres);
            embree_build.push_back(peer.build_seconds);
#endif
        }
        const SphereTree tree(spheres.data(), m);
#if RAYSPHERE_EMBREE
        const EmbreeScene peer(device, spheres);
#endif
        for (const char* set : {"camera", "scattered"}) {
            std::vector<Ray> rays =
                std::strcmp(set, "camera") == 0 ? camera(copies ? 1000 : m) : scattered(spheres);
            if (copies) {
                rays = every_64th(rays);
            }
            const std::size_t n = rays.size();
            std::vector<Hit> hits(n);
            std::vector<std::size_t> index(n);
            std::vector<int> found(n);
            const std::vector<float> t_min(n, 0.0F);
            const std::vector<float> t_max = bench_bounds::leaving(rays, spheres);
            // The loop on a slice of the rays: every ray meets every sphere.
            // One ray in n / slice one by one; for the batches, whole rows
            // of `side` rays as many rows apart, so that the fan filter sees
            // the camera's fans and the slice spans the picture (its first
            // rows alone are the cube's edge, where most rays find nothing).
            const std::size_t slice = m <= 64 ? n : std::max<std::size_t>(side, n * 64 / m);
            std::vector<Ray> rows;
            std::vector<float> rows_min, rows_max;
            for (std::size_t first = 0; first < n; first += n / slice * side) {
                for (std::size_t i = first; i < first + side; ++i) {
                    rows.push_back(rays[i]);
                    rows_min.push_back(t_min[i]);
                    rows_max.push_back(t_max[i]);
                }
            }
            std::map<std::string, std::function<double()>> runs;
            const auto per_ray = [](std::size_t count, Clock::time_point start) {
                return seconds_since(start) * 1e9 / static_cast<double>(count);
            };
            runs["tree"] = [&] {
                const Clock::time_point start = Clock::now();
                geometry::closest_hit(rays.data(), n, tree, 0.0F, far_t, hits.data(), index.data(),
                                      found.data());
                return per_ray(n, start);
            };
            runs["tree_one"] = [&] {
                const Clock::time_point start = Clock::now();
                for (std::size_t i = 0; i < n; ++i) {
                    found[i] = geometry::closest_hit(rays[i], tree, 0.0F, far_t, hits[i], index[i]);
                }
                return per_ray(n, start);
            };
            runs["occluded"] = [&] {
                const Clock::time_point start = Clock::now();
                geometry::occluded(rays.data(), n, tree, 0.0F, far_t, found.data());
                return per_ray(n, start);
            };
            runs["tree_each"] = [&] {
                const Clock::time_point start = Clock::now();
                geometry::closest_hit(rays.data(), n, tree, t_min.data(), t_max.data(), hits.data(),
                                      index.data(), found.data());
                return per_ray(n, start);
            };
            runs["occ_each"] = [&] {
                const Clock::time_point start = Clock::now();
                geometry::occluded(rays.data(), n, tree, t_min.data(), t_max.data(), found.data());
                return per_ray(n, start);
            };
            if (m <= loop_most) {
                runs["loop_one"] = [&] {
                    const Clock::time_point start = Clock::now();
                    for (std::size_t i = 0; i < slice; ++i) {
                        found[i] = geometry::closest_hit(rays[i * (n / slice)], spheres.data(), m, 0.0F,
                                                         far_t, hits[i], index[i]);
                    }
                    return per_ray(slice, start);
                };
                runs["loop_bat"] = [&] {
                    const Clock::time_point start = Clock::now();
                    geometry::closest_hit(rows.data(), rows.size(), spheres.data(), m, 0.0F, far_t, hits.data(),
                                          index.data(), found.data());
                    return per_ray(rows.size(), start);
                };
                runs["loop_each"] = [&] {
                    const Clock::time_point start = Clock::now();
                    geometry::closest_hit(rows.data(), rows.size(), spheres.data(), m, rows_min.data(),
                                          rows_max.data(), hits.data(), index.data(), found.data());
                    return per_ray(rows.size(), start);
                };
            }
#if RAYSPHERE_EMBREE
            runs["embree1"] = [&] {
                const Clock::time_point start = Clock::now();
                peer.intersect1(rays, found);
                return per_ray(n, start);
            };
            runs["embree16"] = [&] {
                const Clock::time_point start = Clock::now();
                peer.sixteen<false>(rays, found);
                return per_ray(n, start);
            };
            runs["emb_occ16"] = [&] {
                const Clock::time_point start = Clock::now();
                peer.sixteen<true>(rays, found);
                return per_ray(n, start);
            };
#endif
            // The batch's steps, each with those before it (the time split): set-up; the
            // traversal, best fixed at the answer's t, no sphere tested; the leaves' box
            // tests and float filter.  Trees that answer through the array have none.
            geometry::closest_hit(rays.data(), n, tree, 0.0F, far_t, hits.data(), index.data(), found.data());
            std::vector<double> answers(n);
            for (std::size_t i = 0; i < n; ++i) {
                answers[i] = found[i] == 1 ? double{hits[i].t} : double{far_t};
            }
            std::size_t leaves = 0;
            std::size_t kept = 0;
            const auto& data = geometry::tree::Access::of(tree);
            using geometry::tree::Stage;
            // A batch the tree traces in an order of its own (tree/ray_order.hpp) is
            // split in that order, the ordering counted in the set-up.
            const bool ordered =
                m >= geometry::tree::ordered_least_spheres && n >= geometry::tree::ordered_least_rays;
            std::vector<Ray> staged_rays(n);
            std::vector<double> staged_answers(n);
            if (m > geometry::tree::array_crossover) {
                for (const auto& [name, stage] : {std::pair<const char*, Stage>{"set_up", Stage::set_up},
                                                  {"nodes", Stage::nodes},
                                                  {"filter", Stage::filter}}) {
                    const Stage at = stage;
                    runs[name] = [&, at] {
                        const Clock::time_point start = Clock::now();
                        const Ray* traced = rays.data();
                        const double* best = answers.data();
                        if (ordered) {
                            const std::vector<std::uint32_t> order =
                                geometry::tree::ray_order(rays.data(), n, data.scale);
                            for (std::size_t k = 0; k < n; ++k) {
                                staged_rays[k] = rays[order[k]];
                                staged_answers[k] = answers[order[k]];
                            }
                            traced = staged_rays.data();
                            best = staged_answers.data();
                        }
                        const std::size_t count =
                            geometry::tree::closest_hit_stage(data, traced, n, 0.0F, best, at);
                        (at == Stage::nodes ? leaves : kept) = count;
                        return per_ray(n, start);
                    };
                }
            }
            std::map<std::string, std::vector<double>> times;
            for (int round = 0; round < rounds; ++round) {
                for (auto& [name, run] : runs) {
                    times[name].push_back(run());
                }
            }
            geometry::closest_hit(rays.data(), n, tree, 0.0F, far_t, hits.data(), index.data(), found.data());
            std::size_t hit_count = 0;
            for (int f : found) {
                hit_count += static_cast<std::size_t>(f);
            }
            const auto figure = [&](const char* name) {
                return times.count(name) ? median(times[name]) : NAN;
            };
            // Leaves per ray: reached by the groups or rays of the nodes stage.
            const double leaves_per_ray = static_cast<double>(leaves) / static_cast<double>(n);
            std::printf(
                "%9zu %-9s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f "
                "%9.1f "
                "%9.1f %9zu\n",
                m, set, figure("tree"), figure("tree_each"), figure("tree_one"), figure("loop_one"),
                figure("loop_bat"), figure("loop_each"), figure("embree1"), figure("embree16"),
                figure("occluded"), figure("occ_each"), figure("emb_occ16"), figure("set_up"),
                figure("nodes"), figure("filter"), leaves_per_ray, hit_count);
            // Guard: `kept` only keeps the filter stage's work from being dropped.
            if (kept == std::size_t{1} << 62) {
                std::printf("%zu\n", kept);
            }
            if (out != nullptr) {
                std::fprintf(out, "%s{\"spheres\": %zu, \"rays\": \"%s\"", first_row ? "" : ",\n", m, set);
                for (const char* name :
                     {"tree", "tree_each", "tree_one", "loop_one", "loop_bat", "loop_each", "embree1",
                      "embree16", "occluded", "occ_each", "emb_occ16", "set_up", "nodes", "filter"}) {
                    if (times.count(name)) {
                        std::fprintf(out, ", \"%s\": %.2f", name, figure(name));
                    }
                }
                std::fprintf(out, ", \"leaves_per_ray\": %.2f", leaves_per_ray);
                std::fprintf(
                    out, ", \"build_ms\": %.3f, \"embree_build_ms\": %.3f, \"bytes_per_sphere\": %.1f}",
                    median(tree_build) * 1e3, embree_build.empty() ? NAN : median(embree_build) * 1e3,
                    static_cast<double>(bytes) / static_cast<double>(m));
                first_row = false;
            }
        }
        std::printf("%9zu build: tree %.3f ms, embree %.3f ms; tree keeps %.1f bytes per sphere\n", m,
                    median(tree_build) * 1e3, embree_build.empty() ? NAN : median(embree_build) * 1e3,
                    static_cast<double>(bytes) / static_cast<double>(m));
        std::fflush(stdout);
    }
    if (out != nullptr) {
        std::fprintf(out, "\n]\n");
        std::fclose(out);
    }
#if RAYSPHERE_EMBREE
    rtcReleaseDevice(device);
#endif
    return 0;
}
