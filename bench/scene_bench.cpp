// Time per ray-sphere test and per ray of closest_hit, one ray at a time and
// in a batch, next to the textbook float routine and, when it is built in,
// Embree's BVH over the same spheres, on camera rays at scenes of 1 to 1,024
// spheres.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/geometry.hpp"
#include "scene_sets.hpp"
#include "textbook_sphere.hpp"
#if RAYSPHERE_EMBREE
#include "embree_sphere.hpp"
#endif

namespace {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;

using scene_sets::camera;
using scene_sets::scene;

void set_counters(benchmark::State& state, std::size_t m) {
    const auto tests = static_cast<double>(state.iterations()) * scene_sets::width * scene_sets::height *
                       static_cast<double>(m);
    state.counters["per_test"] =
        benchmark::Counter(tests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

#if RAYSPHERE_EMBREE
// Embree's ray set-up, traversal and the points counted; the scene's build is not.
template <embree_sphere::Mode mode>
void bench_embree(benchmark::State& state) {
    const auto m = static_cast<std::size_t>(state.range(0));
    const embree_sphere::Scene embree_scene(scene(m));
    const std::vector<Ray> rays = camera();
    std::vector<geometry::Vec3> points(rays.size());
    std::vector<int> found(rays.size());
    std::vector<std::size_t> index(rays.size());
    for (auto _ : state) {
        embree_scene.intersect(mode, rays.data(), rays.size(), points.data(), found.data(), index.data());
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(found.data());
        benchmark::ClobberMemory();
    }
    set_counters(state, m);
}
#endif

void sizes(benchmark::internal::Benchmark* b) {
    for (const std::size_t m : scene_sets::sizes) {
        b->Arg(static_cast<std::int64_t>(m));
    }
}

BENCHMARK(bench_one_ray<textbook::closest_hit>)->Name("textbook_closest_hit")->Apply(sizes);
BENCHMARK(bench_one_ray<geometry::closest_hit>)->Name("closest_hit")->Apply(sizes);
BENCHMARK(bench_batch)->Name("closest_hit_batch")->Apply(sizes);
#if RAYSPHERE_EMBREE
BENCHMARK(bench_embree<embree_sphere::Mode::sixteen>)->Name("embree_intersect16")->Apply(sizes);
BENCHMARK(bench_embree<embree_sphere::Mode::one>)->Name("embree_intersect1")->Apply(sizes);
#endif

}  // namespace

BENCHMARK_MAIN();
