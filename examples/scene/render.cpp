#include "render.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>

#include "random.hpp"
#include "shade.hpp"

namespace scene {

namespace {

using geometry::Ray;

// A linear value to a byte: clamped to [0, 1] (NaN to 0), gamma 2 by the
// square root, rounded to the nearest of 0 to 255.
std::uint8_t to_byte(double value) {
    const double clamped = !(value > 0.0) ? 0.0 : value < 1.0 ? value : 1.0;
    return static_cast<std::uint8_t>(static_cast<int>(std::sqrt(clamped) * 255.0 + 0.5));
}

}  // namespace

void RowTracer::Paths::keep(std::size_t n) {
    rays.erase(rays.begin() + static_cast<std::ptrdiff_t>(n), rays.end());
    throughput.erase(throughput.begin() + static_cast<std::ptrdiff_t>(n), throughput.end());
    random.erase(random.begin() + static_cast<std::ptrdiff_t>(n), random.end());
    sample.erase(sample.begin() + static_cast<std::ptrdiff_t>(n), sample.end());
}

RowTracer::RowTracer(const World& world, const Camera& camera, int width, int height,
                     const geometry::SphereTree* tree)
    : world_(world), camera_(camera), width_(width), height_(height), tree_(tree) {}

std::size_t RowTracer::add_samples(int row, int first, int count, Color* sums) {
    const auto columns = static_cast<std::size_t>(width_);
    const auto per_pixel = static_cast<std::size_t>(count);
    const float far = std::numeric_limits<float>::infinity();
    const std::size_t row_paths = columns * per_pixel;
    colors_.resize(row_paths);
    hits_.resize(row_paths);
    index_.resize(row_paths);
    found_.resize(row_paths);
    // Step: one path per sample of each pixel of the row, each with a
    // generator of its own, so that no path's numbers depend on another's.
    paths_.keep(0);
    for (std::size_t column = 0; column < columns; ++column) {
        for (std::size_t s = 0; s < per_pixel; ++s) {
            const std::uint64_t pixel = static_cast<std::uint64_t>(row) * columns + column;
            Random random(pixel * 65536U + static_cast<std::uint64_t>(first) + s);
            const double u = (static_cast<double>(column) + random.uniform()) / width_;
            const double v = (static_cast<double>(row) + random.uniform()) / height_;
            paths_.rays.push_back(camera_.ray(u, v));
            paths_.throughput.push_back({1.0, 1.0, 1.0});
            paths_.random.push_back(random);
            paths_.sample.push_back(column * per_pixel + s);
            colors_[column * per_pixel + s] = {0.0, 0.0, 0.0};
        }
    }
    // Step: every travelling ray of the row against the spheres at once;
    // a ray that leaves takes the sky's colour, one that meets a surface
    // goes on from it, until max_bounces reflections (then it is black).
    std::size_t traced = 0;
    for (int bounce = 0; bounce <= max_bounces && !paths_.rays.empty(); ++bounce) {
        const std::size_t n = paths_.rays.size();
        traced += n;
        if (tree_ != nullptr) {
            geometry::closest_hit(paths_.rays.data(), n, *tree_, 0.0F, far, hits_.data(), index_.data(),
                                  found_.data());
        } else {
            geometry::closest_hit(paths_.rays.data(), n, world_.spheres.data(), world_.spheres.size(), 0.0F,
                                  far, hits_.data(), index_.data(), found_.data());
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Color& through = paths_.throughput[i];
            if (found_[i] == 0) {
                const Color light = sky(paths_.rays[i]);
                colors_[paths_.sample[i]] = {through.r * light.r, through.g * light.g, through.b * light.b};
                continue;
            }
            if (bounce == max_bounces) {
                continue;
            }
            Ray out{};
            Color attenuation{};
            scatter(paths_.rays[i], hits_[i], world_.materials[index_[i]], paths_.random[i], out, attenuation);
            paths_.rays[kept] = out;
            paths_.throughput[kept] = {through.r * attenuation.r, through.g * attenuation.g,
                                       through.b * attenuation.b};
            paths_.random[kept] = paths_.random[i];
            paths_.sample[kept] = paths_.sample[i];
            ++kept;
        }
        paths_.keep(kept);
    }
    // Step: each pixel's samples added to its sum in order.
    for (std::size_t column = 0; column < columns; ++column) {
        Color& sum = sums[column];
        for (std::size_t s = 0; s < per_pixel; ++s) {
            const Color& c = colors_[column * per_pixel + s];
            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
    }
    return traced;
}

void RowTracer::row_bytes(const Color* sums, int width, int samples, std::uint8_t* pixels) {
    // Step: each pixel's sum averaged.
    for (int column = 0; column < width; ++column) {
        const Color& sum = sums[column];
        *pixels++ = to_byte(sum.r / samples);
        *pixels++ = to_byte(sum.g / samples);
        *pixels++ = to_byte(sum.b / samples);
    }
}

std::vector<std::uint8_t> render(const World& world, const Camera& camera, int width, int height, int samples,
                                 int threads, const geometry::SphereTree* tree, bool progress) {
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> pixels(row_bytes * static_cast<std::size_t>(height));
    // Step: rows handed out one at a time; which thread renders a row
    // changes none of its bytes.
    std::atomic<int> next_row{0};
    std::atomic<int> rows_done{0};
    const auto work = [&] {
        RowTracer tracer(world, camera, width, height, tree);
        std::vector<Color> sums(static_cast<std::size_t>(width));
        for (int row = next_row++; row < height; row = next_row++) {
            sums.assign(sums.size(), Color{0.0, 0.0, 0.0});
            tracer.add_samples(row, 0, samples, sums.data());
            RowTracer::row_bytes(sums.data(), width, samples, pixels.data() + static_cast<std::size_t>(row) * row_bytes);
            ++rows_done;
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no threads here (a WebAssembly build without them): fewer helpers
        }
    }
    std::thread reporter;
    std::atomic<bool> finished{false};
    if (progress) {
        try {
            reporter = std::thread([&] {
                while (!finished) {
                    std::fprintf(stderr, "\rscene: %d of %d rows", rows_done.load(), height);
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                std::fprintf(stderr, "\rscene: %d of %d rows\n", height, height);
            });
        } catch (const std::system_error&) {
            // no progress line without a thread for it
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    finished = true;
    if (reporter.joinable()) {
        reporter.join();
    }
    return pixels;
}

}  // namespace scene
