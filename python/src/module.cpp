// raysphere._core: the library's batch routines over numpy arrays.
//
// The package in python/raysphere checks and converts what the caller passes
// (dtypes, shapes, byte order, leading axes) and gives this module only
// C-contiguous native float32 arrays of records, rays (n, 6) and spheres
// (m, 4); the checks here repeat the cheap part of that for direct callers.
// Each function takes its buffers and allocates its outputs with the GIL
// held, then releases it and runs the routine over the rays on `threads`
// threads, each given a contiguous range of rays, so the bits do not depend
// on the count.  Where a routine finds nothing the outputs get the miss
// values: t = inf, NaN (0x7FC00000) points, normals and rays, index -1,
// found false.  t_min and t_max are two floats for every ray, or two float32
// arrays (n,) with each ray's own.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "geometry/geometry.hpp"
#include "report.hpp"

namespace py = pybind11;

namespace {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;
using geometry::Vec3;

// The numpy records are the library's: rows of floats, nothing between them.
static_assert(std::is_standard_layout_v<Ray> && sizeof(Ray) == 6 * sizeof(float), "Ray must be 6 floats");
static_assert(std::is_standard_layout_v<Vec3> && sizeof(Vec3) == 3 * sizeof(float), "Vec3 must be 3 floats");
static_assert(std::is_standard_layout_v<Sphere> && sizeof(Sphere) == 4 * sizeof(float), "Sphere must be 4 floats");
static_assert(sizeof(int) == sizeof(std::int32_t), "counts are written as int32");

float quiet_nan() {
    const std::uint32_t bits = 0x7FC00000U;
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
const float nan_value = quiet_nan();
const float inf_value = std::numeric_limits<float>::infinity();
const Vec3 nan_vec3{nan_value, nan_value, nan_value};
const Ray nan_ray{nan_vec3, nan_vec3};

// Rays per call of a batch routine: its local outputs stay in cache.
constexpr std::size_t block = 4096;
// Fewer rays than this per thread are not worth a thread.
constexpr std::size_t rays_per_thread = 2048;

using FloatArray = py::array_t<float, py::array::c_style>;

// A C-contiguous native float32 array of shape (n, columns); its n.
std::size_t rows_of(const py::array& array, py::ssize_t columns, const char* name) {
    if (!py::isinstance<py::array_t<float>>(array) || (array.flags() & py::array::c_style) == 0) {
        throw py::type_error(std::string(name) + " must be a C-contiguous native float32 array");
    }
    if (array.ndim() != 2 || array.shape(1) != columns) {
        throw std::invalid_argument(std::string(name) + " must have shape (n, " + std::to_string(columns) + ")");
    }
    return static_cast<std::size_t>(array.shape(0));
}

std::size_t rows_of_1d(const py::array& array, py::ssize_t rows, const char* name) {
    if (array.ndim() != 1 || array.shape(0) != rows) {
        throw std::invalid_argument(std::string(name) + " must have shape (" + std::to_string(rows) + ",)");
    }
    return static_cast<std::size_t>(rows);
}

const Ray* rays_data(const py::array& rays) { return static_cast<const Ray*>(rays.data()); }

std::size_t thread_count(long threads) {
    if (threads < 1) {
        throw std::invalid_argument("threads must be at least 1, got " + std::to_string(threads));
    }
    return static_cast<std::size_t>(threads);
}

// t_min and t_max: one pair for every ray, or each ray's own (both arrays or neither).
struct Bounds {
    float t_min = 0.0F;
    float t_max = 0.0F;
    const float* each_min = nullptr;
    const float* each_max = nullptr;

    // call(t_min, t_max) for the rays from `first` on: two floats, or two pointers to their own bounds.
    template <typename Call>
    void apply(std::size_t first, const Call& call) const {
        if (each_min != nullptr) {
            call(each_min + first, each_max + first);
        } else {
            call(t_min, t_max);
        }
    }
};

// A bound for every ray: a Python float that is a float32 value (the package
// rounds; a direct caller gets no silent rounding).
float scalar_bound(const py::handle& value, const char* name) {
    if (!py::isinstance<py::float_>(value)) {
        throw py::type_error(std::string(name) + " must be a float or a C-contiguous native float32 array");
    }
    const double wide = value.cast<double>();
    const float narrow = static_cast<float>(wide);
    if (static_cast<double>(narrow) != wide && !std::isnan(wide)) {
        throw std::invalid_argument(std::string(name) + " must be a float32 value");
    }
    return narrow;
}

// Each ray's own bound: a C-contiguous native float32 array (n,).
const float* bounds_data(const py::handle& value, std::size_t n, const char* name) {
    if (!py::isinstance<py::array_t<float>>(value)) {
        throw py::type_error(std::string(name) + " must be a float or a C-contiguous native float32 array");
    }
    const auto array = py::reinterpret_borrow<py::array>(value);
    if ((array.flags() & py::array::c_style) == 0) {
        throw py::type_error(std::string(name) + " must be a float or a C-contiguous native float32 array");
    }
    rows_of_1d(array, static_cast<py::ssize_t>(n), name);
    return static_cast<const float*>(array.data());
}

// The arrays stay alive as the call's arguments while the routine reads them.
Bounds bounds_of(const py::object& t_min, const py::object& t_max, std::size_t n) {
    if (!py::isinstance<py::array>(t_min) && !py::isinstance<py::array>(t_max)) {
        return Bounds{scalar_bound(t_min, "t_min"), scalar_bound(t_max, "t_max")};
    }
    return Bounds{0.0F, 0.0F, bounds_data(t_min, n, "t_min"), bounds_data(t_max, n, "t_max")};
}

FloatArray floats(std::size_t n, std::size_t columns) {
    return FloatArray({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(columns)});
}
py::array_t<bool> bools(std::size_t n) { return py::array_t<bool>(static_cast<py::ssize_t>(n)); }

// A block's 0s and 1s as bools.
void store_found(const int* found, std::size_t count, bool* out) {
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = found[k] != 0;
    }
}

// Per-thread room for a block's 0s and 1s (and indices where they cannot go
// straight to the array): allocated once per thread and call, uninitialised.
struct Scratch {
    std::unique_ptr<std::size_t[]> index{new std::size_t[block]};
    std::unique_ptr<int[]> found{new int[block]};
};

// body(begin, end, scratch) over [0, n) in ranges of at most `block` rays,
// the ranges shared out in order among up to `threads` threads.  Call with
// the GIL released.
template <typename Body>
void for_blocks(std::size_t n, std::size_t threads, const Body& body) {
    const auto run = [&body](std::size_t begin, std::size_t end) {
        Scratch scratch;
        for (std::size_t b = begin; b < end; b += block) {
            body(b, std::min(end, b + block), scratch);
        }
    };
    threads = std::min(threads, std::max<std::size_t>(1, n / rays_per_thread));
    if (threads <= 1) {
        run(0, n);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    const std::size_t share = (n + threads - 1) / threads;
    std::size_t begin = share;  // the calling thread takes the first share
    try {
        for (; begin < n; begin += share) {
            pool.emplace_back(run, begin, std::min(n, begin + share));
        }
    } catch (...) {
        // No thread for the rest: this thread does it.
        run(begin, n);
    }
    run(0, std::min(n, share));
    for (std::thread& thread : pool) {
        thread.join();
    }
}

py::array_t<std::int32_t> count_intersections(const py::array& rays, long threads) {
    const std::size_t n = rows_of(rays, 6, "rays");
    const std::size_t workers = thread_count(threads);
    py::array_t<std::int32_t> counts(static_cast<py::ssize_t>(n));
    const Ray* in = rays_data(rays);
    int* out = reinterpret_cast<int*>(counts.mutable_data());
    {
        py::gil_scoped_release release;
        for_blocks(n, workers, [&](std::size_t begin, std::size_t end, Scratch&) {
            geometry::count_intersections(in + begin, end - begin, out + begin);
        });
    }
    return counts;
}

// The miss value of each record: NaN in every float.
template <typename Record>
const Record& missed();
template <>
const Vec3& missed<Vec3>() { return nan_vec3; }
template <>
const Ray& missed<Ray>() { return nan_ray; }

// The unit-sphere routines that find a record per ray: intersect_sphere and
// intersect_from_surface (points (n, 3)), reflect_on_sphere and
// reflect_from_surface (rays (n, 6)); returns (records, found (n,)).
template <typename Record, void (*Routine)(const Ray*, std::size_t, Record*, int*)>
py::tuple records_and_found(const py::array& rays, long threads) {
    const std::size_t n = rows_of(rays, 6, "rays");
    const std::size_t workers = thread_count(threads);
    FloatArray records = floats(n, sizeof(Record) / sizeof(float));
    py::array_t<bool> found = bools(n);
    const Ray* in = rays_data(rays);
    Record* out = reinterpret_cast<Record*>(records.mutable_data());
    bool* flags = found.mutable_data();
    {
        py::gil_scoped_release release;
        for_blocks(n, workers, [&](std::size_t begin, std::size_t end, Scratch& scratch) {
            // The miss value first: the routine writes only where it finds something.
            std::fill(out + begin, out + end, missed<Record>());
            Routine(in + begin, end - begin, out + begin, scratch.found.get());
            store_found(scratch.found.get(), end - begin, flags + begin);
        });
    }
    return py::make_tuple(records, found);
}

// The outputs of a closest_hit, written in place block by block: the hit
// records (n, 7) = the library's Hit (t, point, normal), of which Hits' t,
// point and normal are views, the index (n,) int64 and found (n,) bool.  Each
// block gets the miss values first, then the routine writes its hits over
// them: no copy of what it finds.
struct HitArrays {
    static_assert(std::is_standard_layout_v<Hit> && sizeof(Hit) == 7 * sizeof(float), "Hit must be 7 floats");
    // std::size_t written where numpy reads int64: allowed only for a
    // signed/unsigned pair of one type; elsewhere the index goes through scratch.
    static constexpr bool index_in_place = std::is_same_v<std::make_unsigned_t<std::int64_t>, std::size_t>;

    explicit HitArrays(std::size_t n)
        : records(floats(n, 7)), index(py::array_t<std::int64_t>(static_cast<py::ssize_t>(n))), found(bools(n)),
          hits_out(reinterpret_cast<Hit*>(records.mutable_data())), index_out(index.mutable_data()),
          found_out(found.mutable_data()) {}

    // Rays [begin, end) through `find(begin, count, hits, index, found)`,
    // which writes hits[k] and index[k] only where found[k] is 1.
    template <typename Find>
    void fill(std::size_t begin, std::size_t end, Scratch& scratch, const Find& find) {
        const std::size_t count = end - begin;
        Hit* hits = hits_out + begin;
        std::int64_t* indices = index_out + begin;
        const int* flags = scratch.found.get();
        std::fill(hits, hits + count, Hit{inf_value, nan_vec3, nan_vec3});
        if constexpr (index_in_place) {
            std::fill(indices, indices + count, std::int64_t{-1});
            find(begin, count, hits, reinterpret_cast<std::size_t*>(indices), scratch.found.get());
        } else {
            find(begin, count, hits, scratch.index.get(), scratch.found.get());
            for (std::size_t k = 0; k < count; ++k) {
                indices[k] = flags[k] != 0 ? static_cast<std::int64_t>(scratch.index[k]) : std::int64_t{-1};
            }
        }
        store_found(flags, count, found_out + begin);
    }

    py::tuple fields() const { return py::make_tuple(records, index, found); }

    FloatArray records;
    py::array_t<std::int64_t> index;
    py::array_t<bool> found;
    Hit* hits_out;
    std::int64_t* index_out;
    bool* found_out;
};

// The flags of an occluded, written in place block by block: found (n,) bool.
struct FoundArray {
    explicit FoundArray(std::size_t n) : found(bools(n)), found_out(found.mutable_data()) {}

    // Rays [begin, end) through `find(begin, count, found)`, which writes found[k] 0 or 1.
    template <typename Find>
    void fill(std::size_t begin, std::size_t end, Scratch& scratch, const Find& find) {
        find(begin, end - begin, scratch.found.get());
        store_found(scratch.found.get(), end - begin, found_out + begin);
    }

    py::array_t<bool> found;
    bool* found_out;
};

py::tuple closest_hit(const py::array& rays, const py::array& spheres, const py::object& t_min,
                      const py::object& t_max, long threads) {
    const std::size_t n = rows_of(rays, 6, "rays");
    const std::size_t m = rows_of(spheres, 4, "spheres");
    const Bounds bounds = bounds_of(t_min, t_max, n);
    const std::size_t workers = thread_count(threads);
    HitArrays out(n);
    const Ray* in = rays_data(rays);
    const Sphere* scene = static_cast<const Sphere*>(spheres.data());
    {
        py::gil_scoped_release release;
        for_blocks(n, workers, [&](std::size_t begin, std::size_t end, Scratch& scratch) {
            out.fill(begin, end, scratch,
                     [&](std::size_t first, std::size_t count, Hit* hits, std::size_t* index, int* found) {
                         bounds.apply(first, [&](auto low, auto high) {
                             geometry::closest_hit(in + first, count, scene, m, low, high, hits, index, found);
                         });
                     });
        });
    }
    return out.fields();
}

py::array_t<bool> occluded(const py::array& rays, const py::array& spheres, const py::object& t_min,
                           const py::object& t_max, long threads) {
    const std::size_t n = rows_of(rays, 6, "rays");
    const std::size_t m = rows_of(spheres, 4, "spheres");
    const Bounds bounds = bounds_of(t_min, t_max, n);
    const std::size_t workers = thread_count(threads);
    FoundArray out(n);
    const Ray* in = rays_data(rays);
    const Sphere* scene = static_cast<const Sphere*>(spheres.data());
    {
        py::gil_scoped_release release;
        for_blocks(n, workers, [&](std::size_t begin, std::size_t end, Scratch& scratch) {
            out.fill(begin, end, scratch, [&](std::size_t first, std::size_t count, int* found) {
                bounds.apply(first, [&](auto low, auto high) {
                    geometry::occluded(in + first, count, scene, m, low, high, found);
                });
            });
        });
    }
    return out.found;
}

py::array reflect_at(const py::array& rays, const py::array& t, const py::array& point, const py::array& normal,
                     const py::array_t<bool>& found, long threads) {
    const std::size_t n = rows_of(rays, 6, "rays");
    rows_of_1d(t, rays.shape(0), "t");
    if (rows_of(point, 3, "point") != n || rows_of(normal, 3, "normal") != n) {
        throw std::invalid_argument("point and normal must have shape (n, 3) for rays (n, 6)");
    }
    rows_of_1d(found, rays.shape(0), "found");
    if (!py::isinstance<py::array_t<float>>(t) || (t.flags() & py::array::c_style) == 0 ||
        (found.flags() & py::array::c_style) == 0) {
        throw py::type_error("t must be a C-contiguous float32 array and found a C-contiguous bool array");
    }
    const std::size_t workers = thread_count(threads);
    FloatArray reflected = floats(n, 6);
    const Ray* in = rays_data(rays);
    const float* t_in = static_cast<const float*>(t.data());
    const Vec3* point_in = static_cast<const Vec3*>(point.data());
    const Vec3* normal_in = static_cast<const Vec3*>(normal.data());
    const bool* found_in = found.data();
    Ray* out = reinterpret_cast<Ray*>(reflected.mutable_data());
    {
        py::gil_scoped_release release;
        for_blocks(n, workers, [&](std::size_t begin, std::size_t end, Scratch&) {
            for (std::size_t i = begin; i < end; ++i) {
                if (found_in[i]) {
                    geometry::reflect_at(in[i], Hit{t_in[i], point_in[i], normal_in[i]}, out[i]);
                } else {
                    out[i] = nan_ray;
                }
            }
        });
    }
    return std::move(reflected);
}

// A SphereTree with a copy of its spheres (for pickling and for callers that
// ask for them) and a lock: any number of queries at once, an update alone.
class Tree {
public:
    explicit Tree(const py::array& spheres) {
        const std::size_t m = rows_of(spheres, 4, "spheres");
        const Sphere* in = static_cast<const Sphere*>(spheres.data());
        py::gil_scoped_release release;
        spheres_.assign(in, in + m);
        tree_ = std::make_unique<geometry::SphereTree>(spheres_.data(), m);
    }

    std::size_t size() const { return spheres_.size(); }

    void update(const py::array& spheres) {
        const std::size_t m = rows_of(spheres, 4, "spheres");
        if (m != spheres_.size()) {
            throw std::invalid_argument("spheres must have shape (" + std::to_string(spheres_.size()) +
                                        ", 4), the tree's, got (" + std::to_string(m) + ", 4)");
        }
        const Sphere* in = static_cast<const Sphere*>(spheres.data());
        py::gil_scoped_release release;
        const std::unique_lock<std::shared_mutex> lock(mutex_);
        std::copy(in, in + m, spheres_.begin());
        tree_->update(spheres_.data());
    }

    py::tuple closest_hit(const py::array& rays, const py::object& t_min, const py::object& t_max,
                          long threads) const {
        const std::size_t n = rows_of(rays, 6, "rays");
        const Bounds bounds = bounds_of(t_min, t_max, n);
        const std::size_t workers = thread_count(threads);
        HitArrays out(n);
        const Ray* in = rays_data(rays);
        {
            py::gil_scoped_release release;
            const std::shared_lock<std::shared_mutex> lock(mutex_);
            for_blocks(n, workers, [&](std::size_t begin, std::size_t end, Scratch& scratch) {
                out.fill(begin, end, scratch,
                         [&](std::size_t first, std::size_t count, Hit* hits, std::size_t* index, int* found) {
                             bounds.apply(first, [&](auto low, auto high) {
                                 geometry::closest_hit(in + first, count, *tree_, low, high, hits, index,
                                                       found);
                             });
                         });
            });
        }
        return out.fields();
    }

    py::array_t<bool> occluded(const py::array& rays, const py::object& t_min, const py::object& t_max,
                               long threads) const {
        const std::size_t n = rows_of(rays, 6, "rays");
        const Bounds bounds = bounds_of(t_min, t_max, n);
        const std::size_t workers = thread_count(threads);
        FoundArray out(n);
        const Ray* in = rays_data(rays);
        {
            py::gil_scoped_release release;
            const std::shared_lock<std::shared_mutex> lock(mutex_);
            for_blocks(n, workers, [&](std::size_t begin, std::size_t end, Scratch& scratch) {
                out.fill(begin, end, scratch, [&](std::size_t first, std::size_t count, int* found) {
                    bounds.apply(first, [&](auto low, auto high) {
                        geometry::occluded(in + first, count, *tree_, low, high, found);
                    });
                });
            });
        }
        return out.found;
    }

    FloatArray spheres() const {
        FloatArray copy = floats(spheres_.size(), 4);
        std::copy(spheres_.begin(), spheres_.end(), reinterpret_cast<Sphere*>(copy.mutable_data()));
        return copy;
    }

private:
    std::vector<Sphere> spheres_;
    std::unique_ptr<geometry::SphereTree> tree_;
    mutable std::shared_mutex mutex_;
};

py::str report_text(const py::array& ray) {
    if (!py::isinstance<py::array_t<float>>(ray) || ray.ndim() != 1 || ray.shape(0) != 6 ||
        (ray.flags() & py::array::c_style) == 0) {
        throw std::invalid_argument("ray must be a C-contiguous float32 array of shape (6,)");
    }
    char text[report::capacity];
    const std::size_t length = report::format(*rays_data(ray), text, sizeof text);
    return py::str(text, std::min(length, sizeof text - 1));
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The raysphere library's routines over checked numpy arrays; use the raysphere package.";
    m.attr("__version__") = RAYSPHERE_VERSION;
    m.attr("BLOCK") = block;

    const auto rays = py::arg("rays").noconvert();
    const auto spheres = py::arg("spheres").noconvert();
    m.def("count_intersections", &count_intersections, rays, py::arg("threads"));
    m.def("intersect_sphere", &records_and_found<Vec3, geometry::intersect_sphere>, rays, py::arg("threads"));
    m.def("intersect_from_surface", &records_and_found<Vec3, geometry::intersect_from_surface>, rays,
          py::arg("threads"));
    m.def("reflect_on_sphere", &records_and_found<Ray, geometry::reflect_on_sphere>, rays, py::arg("threads"));
    m.def("reflect_from_surface", &records_and_found<Ray, geometry::reflect_from_surface>, rays,
          py::arg("threads"));
    m.def("closest_hit", &closest_hit, rays, spheres, py::arg("t_min"), py::arg("t_max"), py::arg("threads"));
    m.def("occluded", &occluded, rays, spheres, py::arg("t_min"), py::arg("t_max"), py::arg("threads"));
    m.def("reflect_at", &reflect_at, rays, py::arg("t").noconvert(), py::arg("point").noconvert(),
          py::arg("normal").noconvert(), py::arg("found").noconvert(), py::arg("threads"));
    m.def("report", &report_text, py::arg("ray").noconvert());

    py::class_<Tree>(m, "SphereTree")
        .def(py::init<const py::array&>(), spheres)
        .def("__len__", &Tree::size)
        .def("update", &Tree::update, spheres)
        .def("closest_hit", &Tree::closest_hit, rays, py::arg("t_min"), py::arg("t_max"), py::arg("threads"))
        .def("occluded", &Tree::occluded, rays, py::arg("t_min"), py::arg("t_max"), py::arg("threads"))
        .def("spheres", &Tree::spheres);
}
