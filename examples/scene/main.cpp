// Renders a field of mirror and diffuse spheres on a huge ground sphere and
// writes it as a binary PPM or a PNG file, chosen by the output's name.
//
//   scene <output.ppm|output.png> [<width> <height> [<samples>]]   (800 x 450, 16)

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output_file.hpp"
#include "png.hpp"
#include "ppm.hpp"
#include "render.hpp"
#include "scene.hpp"

namespace {

constexpr long max_side = 16384;
constexpr long max_samples = 4096;

int usage(const char* message) {
    std::fprintf(stderr,
                 "scene: %s\nusage: scene <output.ppm|output.png> [<width> <height> [<samples>]]"
                 "  (sides 1 to %ld pixels, 1 to %ld samples)\n",
                 message, max_side, max_samples);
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

    const std::vector<std::uint8_t> rgb =
        scene::render(scene::make_world(), scene::make_camera(width, height), width, height, samples);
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
