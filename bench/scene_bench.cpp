// Time per ray-sphere test and per ray of closest_hit, one ray at a time and
// in a batch, next to the textbook float routine and, when it is built in,
// Embree's BVH over the same spheres, on camera rays at scenes of 1 to 1,024
// spheres.  The batch closest_hit and occluded also with each ray over its
// own interval (leaving.hpp), beside the same rays over one.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/geometry.hpp"
#include "leaving.hpp"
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

// The batch closest_hit (or occluded) over (0, inf) for every ray, or
// (each) over each ray's own interval, whose answers are the same.
template <bool each, bool occluded>
void bench_batch(benchmark::State& state) {
    const auto m = static_cast<std::size_t>(state.range(0));
    const std::vector<Sphere> spheres = scene(m);
    const std::vector<Ray> rays = camera();
    const std::vector<float> t_min(rays.size(), 0.0F);
    const std::vector<float> t_max = bench_bounds::leaving(rays, spheres);
    std::vector<Hit> hits(rays.size());
    std::vector<std::size_t> index(rays.size());
    std::vector<int> found(rays.size());
    for (auto _ : state) {
        if (occluded && each) {
            geometry::occluded(rays.data(), rays.size(), spheres.data(), m, t_min.data(), t_max.data(),
                               found.data());
        } else if (occluded) {
            geometry::occluded(rays.data(), rays.size(), spheres.data(), m, 0.0F, INFINITY, found.data());
        } else if (each) {
            geometry::closest_hit(rays.data(), rays.size(), spheres.data(), m, t_min.data(), t_max.data(),
                                  hits.data(), index.data(), found.data());
        } else {
            geometry::closest_hit(rays.data(), rays.size(), spheres.data(), m, 0.0F, INFINITY, hits.data(),
                                  index.data(), found.data());
        }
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
BENCHMARK(bench_batch<false, false>)->Name("closest_hit_batch")->Apply(sizes);
BENCHMARK(bench_batch<true, false>)->Name("closest_hit_batch_each")->Apply(sizes);
BENCHMARK(bench_batch<false, true>)->Name("occluded_batch")->Apply(sizes);
BENCHMARK(bench_batch<true, true>)->Name("occluded_batch_each")->Apply(sizes);
#if RAYSPHERE_EMBREE
BENCHMARK(bench_embree<embree_sphere::Mode::sixteen>)->Name("embree_intersect16")->Apply(sizes);
BENCHMARK(bench_embree<embree_sphere::Mode::one>)->Name("embree_intersect1")->Apply(sizes);
#endif

}  // namespace

BENCHMARK_MAIN();
