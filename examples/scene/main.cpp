// Renders a field of mirror and diffuse spheres on a huge ground sphere and
// writes it as a binary PPM or a PNG file, chosen by the output's name.
//
//   scene [-h | --help] [--threads N] [--spheres N] <output.ppm|output.png> [<width> <height> [<samples>]]
//
// 800 x 450 pixels, 16 samples, one thread per processor; --spheres strews N
// small spheres to the horizon and traces them through a SphereTree.  The
// picture's bytes depend on neither the thread count nor the tree.  Progress
// lines go to stderr when it is a terminal.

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
#else
#include <unistd.h>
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

void print_usage(std::FILE* stream) {
    std::fprintf(stream,
                 "usage: scene [--threads N] [--spheres N] <output.ppm|output.png> [<width> <height> [<samples>]]\n"
                 "  Path-traces a field of spheres into a binary PPM or a PNG file, chosen by\n"
                 "  the name (PNG where the build has libpng): 800 x 450 pixels and 16 samples\n"
                 "  per pixel by default, each side 1 to %ld, 1 to %ld samples.\n"
                 "options, before the output's name:\n"
                 "  --threads N   render on N threads, 1 to %ld (default: one per processor)\n"
                 "  --spheres N   strew N small spheres, 1 to %ld, traced through a SphereTree\n"
                 "  -h, --help    print this help and exit\n",
                 max_side, max_samples, max_threads, max_spheres);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "scene: %s\n", message.c_str());
    print_usage(stderr);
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

// Whether stderr is a terminal, where progress lines may go.
bool stderr_is_terminal() {
#if defined(__EMSCRIPTEN__)
    return false;  // under node every standard stream passes for a terminal, redirected or not
#elif defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Step: help wherever it is asked for; then options before the output's
    // name: a name that starts with '-' is an option, never the output.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            print_usage(stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    threads = threads < 1 ? 1 : threads;
    long spheres = 0;
    while (argc >= 2 && argv[1][0] == '-') {
        const std::string option = argv[1];
        if (option != "--threads" && option != "--spheres") {
            return usage_error("unknown option " + option);
        }
        if (argc < 3) {
            return usage_error(option + " takes a whole number");
        }
        if (option == "--threads") {
            threads = parse_count(argv[2], max_threads);
            if (threads == 0) {
                return usage_error("--threads takes a whole number in range");
            }
        } else {
            spheres = parse_count(argv[2], max_spheres);
            if (spheres == 0) {
                return usage_error("--spheres takes a whole number in range");
            }
        }
        argc -= 2;
        argv += 2;
    }
    if (argc != 2 && argc != 4 && argc != 5) {
        return usage_error("expected an output path, optionally followed by a width, a height and samples per pixel");
    }
    const std::string path = argv[1];
    const bool png = ends_with(path, ".png");
    if (!png && !ends_with(path, ".ppm")) {
        return usage_error("the output's name must end in .ppm or .png");
    }
    if (png && !png_supported()) {
        return usage_error("this build has no libpng: it writes .ppm files only");
    }
    int width = 800;
    int height = 450;
    int samples = 16;
    if (argc >= 4) {
        width = parse_count(argv[2], max_side);
        height = parse_count(argv[3], max_side);
        if (width == 0 || height == 0) {
            return usage_error("width and height must be whole numbers in range");
        }
    }
    if (argc == 5) {
        samples = parse_count(argv[4], max_samples);
        if (samples == 0) {
            return usage_error("samples must be a whole number in range");
        }
    }

    // Step: the world, and a tree over a field; on a terminal a line says
    // so first, since a field of millions takes seconds.
    const bool progress = stderr_is_terminal();
    if (spheres > 0 && progress) {
        std::fprintf(stderr, "scene: strewing %ld small spheres and building their tree...\n", spheres);
    }
    const scene::World world = spheres > 0 ? scene::make_field(static_cast<std::size_t>(spheres)) : scene::make_world();
    std::unique_ptr<geometry::SphereTree> tree;
    if (spheres > 0) {
        tree = std::make_unique<geometry::SphereTree>(world.spheres.data(), world.spheres.size());
    }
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
