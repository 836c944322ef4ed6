// Renders a field of mirror and diffuse spheres on a huge ground sphere and
// writes it as a binary PPM or a PNG file, chosen by the output's name.
//
//   scene [--threads N] [--spheres N] <output.ppm|output.png> [<width> <height> [<samples>]]
//
// 800 x 450 pixels, 16 samples, one thread per processor; --spheres strews N
// small spheres to the horizon and traces them through a SphereTree.  The
// picture's bytes depend on neither the thread count nor the tree.  A
// progress line goes to stderr when it is a terminal.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define scene_isatty _isatty
#define scene_fileno _fileno
#else
#include <unistd.h>
#define scene_isatty isatty
#define scene_fileno fileno
#endif

#include "output_file.hpp"
#include "png.hpp"
#include "ppm.hpp"
#include "render.hpp"
#include "scene.hpp"

namespace {

constexpr long max_side = 16384;
constexpr long max_samples = 4096;
constexpr long max_threads = 1024;
constexpr long max_spheres = 100000000;

int usage(const char* message) {
    std::fprintf(stderr,
                 "scene: %s\nusage: scene <output.ppm|output.png> [<width> <height> [<samples>]]"
                 "  (sides 1 to %ld pixels, 1 to %ld samples)\n"
                 "       options first: --threads N (1 to %ld), --spheres N (1 to %ld small spheres, through a tree)\n",
                 message, max_side, max_samples, max_threads, max_spheres);
    return 2;
}

// A whole number from 1 to `max`, or 0.
int parse_count(const char* text, long max) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > max) {
        return 0;
    }
    return static_cast<int>(value);
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Step: options before the output's name.
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    threads = threads < 1 ? 1 : threads;
    long spheres = 0;
    while (argc >= 3 && std::strncmp(argv[1], "--", 2) == 0) {
        const std::string option = argv[1];
        if (option == "--threads") {
            threads = parse_count(argv[2], max_threads);
            if (threads == 0) {
                return usage("--threads takes a whole number in range");
            }
        } else if (option == "--spheres") {
            spheres = parse_count(argv[2], max_spheres);
            if (spheres == 0) {
                return usage("--spheres takes a whole number in range");
            }
        } else {
            return usage("unknown option");
        }
        argc -= 2;
        argv += 2;
    }
    if (argc != 2 && argc != 4 && argc != 5) {
        return usage("expected an output path, optionally followed by a width, a height and samples per pixel");
    }
    const std::string path = argv[1];
    const bool png = ends_with(path, ".png");
    if (!png && !ends_with(path, ".ppm")) {
        return usage("the output's name must end in .ppm or .png");
    }
    if (png && !png_supported()) {
        return usage("this build has no libpng: it writes .ppm files only");
    }
    int width = 800;
    int height = 450;
    int samples = 16;
    if (argc >= 4) {
        width = parse_count(argv[2], max_side);
        height = parse_count(argv[3], max_side);
        if (width == 0 || height == 0) {
            return usage("width and height must be whole numbers in range");
        }
    }
    if (argc == 5) {
        samples = parse_count(argv[4], max_samples);
        if (samples == 0) {
            return usage("samples must be a whole number in range");
        }
    }

    const scene::World world = spheres > 0 ? scene::make_field(static_cast<std::size_t>(spheres)) : scene::make_world();
    std::unique_ptr<geometry::SphereTree> tree;
    if (spheres > 0) {
        tree = std::make_unique<geometry::SphereTree>(world.spheres.data(), world.spheres.size());
    }
    const bool progress = scene_isatty(scene_fileno(stderr)) != 0;
    const std::vector<std::uint8_t> rgb = scene::render(world, scene::make_camera(width, height), width, height,
                                                        samples, threads, tree.get(), progress);
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (png) {
        error = encode_png(width, height, rgb, bytes);
    } else {
        bytes = encode_ppm(width, height, rgb);
    }
    if (error.empty()) {
        error = write_file(path, bytes);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "scene: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
