#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera.hpp"
#include "random.hpp"
#include "scene.hpp"

namespace scene {

// Renders width x height pixels, 8-bit RGB, rows from the top, averaging
// `samples` jittered paths of up to max_bounces reflections per pixel.  The
// same arguments give the same bytes on every build and for any number of
// threads: each row is rendered alone, by whichever thread takes it.  With a
// tree (built over world.spheres) the rays go through it, else through the
// array; both give the same bits.  With `progress`, a line on stderr counts
// the rows done.
constexpr int max_bounces = 4;
std::vector<std::uint8_t> render(const World& world, const Camera& camera, int width, int height, int samples,
                                 int threads = 1, const geometry::SphereTree* tree = nullptr,
                                 bool progress = false);

// One row of such a picture, its samples a range at a time, for a picture that
// refines (the web page): add_samples(row, first, count, sums) adds samples
// [first, first + count) of each pixel of the row to sums[column], in order,
// the running sum render() forms from samples 0 on, and gives the rays it
// traced; row_bytes writes the row's bytes once sums hold `samples` samples.
// Ranges 0 to `samples` in any steps give render()'s bytes for the row.
class RowTracer {
public:
    RowTracer(const World& world, const Camera& camera, int width, int height,
              const geometry::SphereTree* tree = nullptr);

    std::size_t add_samples(int row, int first, int count, Color* sums);

    static void row_bytes(const Color* sums, int width, int samples, std::uint8_t* pixels);

private:
    // The paths still travelling, in the order they were started.
    struct Paths {
        std::vector<geometry::Ray> rays;
        std::vector<Color> throughput;  // the fraction of light that reaches the camera
        std::vector<Random> random;
        std::vector<std::size_t> sample;  // where the path's colour goes

        // Drops every path from the n-th on, keeping the memory for the next row.
        void keep(std::size_t n);
    };

    const World& world_;
    const Camera& camera_;
    int width_, height_;
    const geometry::SphereTree* tree_;
    std::vector<Color> colors_;
    Paths paths_;
    std::vector<geometry::Hit> hits_;
    std::vector<std::size_t> index_;
    std::vector<int> found_;
};

}  // namespace scene
