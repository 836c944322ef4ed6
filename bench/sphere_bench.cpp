// Time per ray of the library's routines and of the textbook float routine on
// the same fixed ray sets, and the ratio of the two for each set.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/geometry.hpp"
#include "ray_sets.hpp"
#include "textbook.hpp"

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

BENCHMARK(bench_count)->Name("count_intersections")->DenseRange(0, 2);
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

    void print_ratios() const {
        const std::pair<const char*, const char*> pairs[] = {{"intersect_sphere", "textbook_intersect"},
                                                             {"reflect_on_sphere", "textbook_reflect"}};
        std::printf("\n%-18s %-8s %10s %10s %7s\n", "routine", "set", "ns/ray", "textbook", "ratio");
        for (const auto& [ours, theirs] : pairs) {
            for (const char* set : set_names) {
                const double mine = lookup(ours, set);
                const double reference = lookup(theirs, set);
                if (mine > 0 && reference > 0) {
                    std::printf("%-18s %-8s %10.3f %10.3f %7.3f\n", ours, set, mine, reference,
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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
