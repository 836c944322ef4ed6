// Time per ray of the library's routines and of the textbook float routine on
// the same fixed ray sets, and the ratio of the two for each set.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/lanes/probes.hpp"
#include "geometry/geometry.hpp"
#include "ray_sets.hpp"
#include "textbook.hpp"

#if RAYSPHERE_BATCH_HIGHWAY
#include <hwy/targets.h>
#endif
#if RAYSPHERE_EMBREE
#include "embree_sphere.hpp"
#endif

namespace {

using geometry::Ray;
using geometry::Vec3;

const std::vector<Ray>& rays(int set) {
    static const std::vector<Ray> camera = ray_sets::camera();
    static const std::vector<Ray> random = ray_sets::random();
    static const std::vector<Ray> miss = ray_sets::miss();
    return set == 0 ? camera : set == 1 ? random : miss;
}

const char* const set_names[] = {"camera", "random", "miss"};

void set_counters(benchmark::State& state) {
    const auto count = static_cast<double>(state.iterations()) * ray_sets::size;
    // Seconds per ray; the console shows it with an SI prefix (n for ns).
    state.counters["per_ray"] =
        benchmark::Counter(count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(set_names[state.range(0)]);
}

// Times a routine that writes a Vec3 (the intersections) or a Ray (the reflections).
template <typename Output, int (*routine)(const Ray&, Output&)>
void bench_routine(benchmark::State& state) {
    const std::vector<Ray>& set = rays(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const Ray& ray : set) {
            Output out{};
            benchmark::DoNotOptimize(routine(ray, out));
            benchmark::DoNotOptimize(out);
        }
    }
    set_counters(state);
}

void bench_count(benchmark::State& state) {
    const std::vector<Ray>& set = rays(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const Ray& ray : set) {
            benchmark::DoNotOptimize(geometry::count_intersections(ray));
        }
    }
    set_counters(state);
}

// For its lifetime, the Highway target `target` forced (0: the dispatch chooses).
class ForcedTarget {
public:
    explicit ForcedTarget(std::int64_t target) {
#if RAYSPHERE_BATCH_HIGHWAY
        hwy::SetSupportedTargetsForTest(target);
#else
        (void)target;
#endif
    }
    ~ForcedTarget() {
#if RAYSPHERE_BATCH_HIGHWAY
        hwy::SetSupportedTargetsForTest(0);
#endif
    }
    ForcedTarget(const ForcedTarget&) = delete;
    ForcedTarget& operator=(const ForcedTarget&) = delete;
};

// Times a batch routine over a whole set in one call.  A nonzero range(1)
// forces that Highway target; 0 leaves the choice to the dispatch.
template <typename Output, void (*routine)(const Ray*, std::size_t, Output*, int*)>
void bench_batch(benchmark::State& state) {
    const std::vector<Ray>& set = rays(static_cast<int>(state.range(0)));
    std::vector<Output> out(set.size());
    std::vector<int> hits(set.size());
    const ForcedTarget forced(state.range(1));
    for (auto _ : state) {
        routine(set.data(), set.size(), out.data(), hits.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(hits.data());
        benchmark::ClobberMemory();
    }
    set_counters(state);
}

void bench_count_batch(benchmark::State& state) {
    const std::vector<Ray>& set = rays(static_cast<int>(state.range(0)));
    std::vector<int> counts(set.size());
    for (auto _ : state) {
        geometry::count_intersections(set.data(), set.size(), counts.data());
        benchmark::DoNotOptimize(counts.data());
        benchmark::ClobberMemory();
    }
    set_counters(state);
}

// The floor of a batch that decides every ray a miss: the batch's loads of
// the rays and a flag stored per ray, no arithmetic.  A nonzero range(1)
// forces that Highway target.
void bench_floor(benchmark::State& state) {
    const std::vector<Ray>& set = rays(static_cast<int>(state.range(0)));
    std::vector<int> flags(set.size());
    const ForcedTarget forced(state.range(1));
    for (auto _ : state) {
        geometry::detail::read_write_only(set.data(), set.size(), flags.data());
        benchmark::DoNotOptimize(flags.data());
        benchmark::ClobberMemory();
    }
    set_counters(state);
}

#if RAYSPHERE_EMBREE
// Embree's intersection of the same rays, its ray set-up and the points included.
template <embree_sphere::Mode mode>
void bench_embree(benchmark::State& state) {
    static const embree_sphere::Scene scene;
    const std::vector<Ray>& set = rays(static_cast<int>(state.range(0)));
    std::vector<Vec3> points(set.size());
    std::vector<int> hits(set.size());
    for (auto _ : state) {
        scene.intersect(mode, set.data(), set.size(), points.data(), hits.data());
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(hits.data());
        benchmark::ClobberMemory();
    }
    set_counters(state);
}

BENCHMARK(bench_embree<embree_sphere::Mode::one>)->Name("embree_intersect1")->DenseRange(0, 2);
BENCHMARK(bench_embree<embree_sphere::Mode::sixteen>)->Name("embree_intersect16")->DenseRange(0, 2);
BENCHMARK(bench_embree<embree_sphere::Mode::stream>)->Name("embree_intersect1M")->DenseRange(0, 2);
#endif

// The batch with the dispatch's choice, and with SSE4 and AVX2 forced where
// they are compiled in and this processor has them.
void batch_benchmarks(const char* name, void (*bench)(benchmark::State&)) {
    std::vector<std::pair<std::string, std::int64_t>> targets{{name, 0}};
#if RAYSPHERE_BATCH_HIGHWAY
    for (const std::int64_t target : {HWY_AVX2, HWY_SSE4}) {
        if ((target & hwy::SupportedTargets() & geometry::detail::batch_targets()) != 0) {
            targets.emplace_back(std::string(name) + "_" + hwy::TargetName(target), target);
        }
    }
#endif
    for (const auto& [label, target] : targets) {
        benchmark::RegisterBenchmark(label.c_str(), bench)->ArgsProduct({{0, 1, 2}, {target}});
    }
}

BENCHMARK(bench_count)->Name("count_intersections")->DenseRange(0, 2);
BENCHMARK(bench_count_batch)->Name("batch_count")->DenseRange(0, 2);
BENCHMARK(bench_routine<Vec3, geometry::intersect_sphere>)->Name("intersect_sphere")->DenseRange(0, 2);
BENCHMARK(bench_routine<Vec3, textbook::intersect_sphere>)->Name("textbook_intersect")->DenseRange(0, 2);
BENCHMARK(bench_routine<Ray, geometry::reflect_on_sphere>)->Name("reflect_on_sphere")->DenseRange(0, 2);
BENCHMARK(bench_routine<Ray, textbook::reflect_on_sphere>)->Name("textbook_reflect")->DenseRange(0, 2);

// Prints as usual and keeps each run's time per ray for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The median of the repetitions, or the single run when there are none.
            const auto counter = run.counters.find("per_ray");
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((single || median) && counter != run.counters.end()) {
                ns_per_ray_[run.run_name.function_name][run.report_label] = counter->second.value * 1e9;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Each intersection and reflection, one-ray and batch, against the
    // textbook routine on the same set.
    void print_ratios() const {
        std::printf("\n%-26s %-8s %10s %10s %7s\n", "routine", "set", "ns/ray", "textbook", "ratio");
        for (const auto& [ours, sets] : ns_per_ray_) {
            const bool intersect = ours.find("intersect") != std::string::npos;
            const bool reflect = ours.find("reflect") != std::string::npos;
            if (ours.rfind("textbook", 0) == 0 || ours.find("count") != std::string::npos ||
                (!intersect && !reflect)) {
                continue;
            }
            for (const char* set : set_names) {
                const double mine = lookup(ours, set);
                const double reference = lookup(intersect ? "textbook_intersect" : "textbook_reflect", set);
                if (mine > 0 && reference > 0) {
                    std::printf("%-26s %-8s %10.3f %10.3f %7.3f\n", ours.c_str(), set, mine, reference,
                                mine / reference);
                }
            }
        }
    }

private:
    double lookup(const std::string& function, const std::string& set) const {
        const auto f = ns_per_ray_.find(function);
        if (f == ns_per_ray_.end()) {
            return 0;
        }
        const auto s = f->second.find(set);
        return s == f->second.end() ? 0 : s->second;
    }

    std::map<std::string, std::map<std::string, double>> ns_per_ray_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    batch_benchmarks("batch_intersect", bench_batch<Vec3, geometry::intersect_sphere>);
    batch_benchmarks("batch_reflect", bench_batch<Ray, geometry::reflect_on_sphere>);
    batch_benchmarks("floor_intersect", bench_floor);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
