// Renders the unit sphere as a mirror ball and writes it as a PNG file.
//
//   render <output.png> [<width> <height>]     (default 800 x 600)

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "png_file.hpp"
#include "scene.hpp"

namespace {

constexpr int max_side = 16384;

int usage(const char* message) {
    std::fprintf(stderr, "render: %s\nusage: render <output.png> [<width> <height>]  (1 to %d pixels each)\n",
                 message, max_side);
    return 2;
}

// A whole number from 1 to max_side, or 0.
int parse_side(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > max_side) {
        return 0;
    }
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        return usage("expected an output path, optionally followed by a width and a height");
    }
    const std::string path = argv[1];
    if (path.empty()) {
        return usage("the output path is empty");
    }
    int width = 800;
    int height = 600;
    if (argc == 4) {
        width = parse_side(argv[2]);
        height = parse_side(argv[3]);
        if (width == 0 || height == 0) {
            return usage("width and height must be whole numbers in range");
        }
    }

    const std::string error = write_png(path, width, height, scene::render(width, height));
    if (!error.empty()) {
        std::fprintf(stderr, "render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
