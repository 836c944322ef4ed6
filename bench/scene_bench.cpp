// Time per ray-sphere test of closest_hit, one ray at a time and in a batch,
// next to the textbook float routine, on camera rays at scenes of 1 to 1,024
// spheres.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/geometry.hpp"
#include "textbook_sphere.hpp"

namespace {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;

constexpr int width = 128;
constexpr int height = 128;

// Spheres of radius 0.3 to 0.7 on a jittered grid in front of the camera,
// the first at the centre of the view; a small integer generator places them.
std::vector<Sphere> scene(std::size_t m) {
    std::vector<Sphere> spheres;
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state ^= state << 13U;
        state ^= state >> 17U;
        state ^= state << 5U;
        return static_cast<float>(state >> 8U) * 0x1p-24F;
    };
    const auto side = static_cast<float>(std::ceil(std::sqrt(static_cast<double>(m))));
    for (std::size_t i = 0; i < m; ++i) {
        const float gx = static_cast<float>(i % static_cast<std::size_t>(side)) - (side - 1.0F) / 2.0F;
        const float gy = static_cast<float>(i / static_cast<std::size_t>(side)) - (side - 1.0F) / 2.0F;
        const float spread = 6.0F / side;
        spheres.push_back({{gx * spread + (next() - 0.5F) * spread * 0.3F,
                            gy * spread + (next() - 0.5F) * spread * 0.3F, 4.0F + next() * 4.0F},
                           (0.3F + 0.4F * next()) * spread / 2.0F});
    }
    return spheres;
}

// A pinhole camera at the origin looking along +z over a 90-degree view.
std::vector<Ray> camera() {
    std::vector<Ray> rays;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rays.push_back({{0.0F, 0.0F, 0.0F},
                            {(static_cast<float>(x) + 0.5F) / width * 2.0F - 1.0F,
                             (static_cast<float>(y) + 0.5F) / height * 2.0F - 1.0F, 1.0F}});
        }
    }
    return rays;
}

void set_counters(benchmark::State& state, std::size_t m) {
    const auto tests = static_cast<double>(state.iterations()) * width * height * static_cast<double>(m);
    state.counters["per_test"] = benchmark::Counter(tests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_ray"] = benchmark::Counter(tests / static_cast<double>(m),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <int (*routine)(const Ray&, const Sphere*, std::size_t, float, float, Hit&, std::size_t&)>
void bench_one_ray(benchmark::State& state) {
    const auto m = static_cast<std::size_t>(state.range(0));
    const std::vector<Sphere> spheres = scene(m);
    const std::vector<Ray> rays = camera();
    for (auto _ : state) {
        for (const Ray& ray : rays) {
            Hit hit{};
            std::size_t index = 0;
            benchmark::DoNotOptimize(routine(ray, spheres.data(), m, 0.0F, INFINITY, hit, index));
            benchmark::DoNotOptimize(hit);
        }
    }
    set_counters(state, m);
}

void bench_batch(benchmark::State& state) {
    const auto m = static_cast<std::size_t>(state.range(0));
    const std::vector<Sphere> spheres = scene(m);
    const std::vector<Ray> rays = camera();
    std::vector<Hit> hits(rays.size());
    std::vector<std::size_t> index(rays.size());
    std::vector<int> found(rays.size());
    for (auto _ : state) {
        geometry::closest_hit(rays.data(), rays.size(), spheres.data(), m, 0.0F, INFINITY, hits.data(),
                              index.data(), found.data());
        benchmark::DoNotOptimize(found.data());
        benchmark::ClobberMemory();
    }
    set_counters(state, m);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (const int m : {1, 4, 16, 64, 256, 1024}) {
        b->Arg(m);
    }
}

BENCHMARK(bench_one_ray<textbook::closest_hit>)->Name("textbook_closest_hit")->Apply(sizes);
BENCHMARK(bench_one_ray<geometry::closest_hit>)->Name("closest_hit")->Apply(sizes);
BENCHMARK(bench_batch)->Name("closest_hit_batch")->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
