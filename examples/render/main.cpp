// Renders the unit sphere as a mirror ball and writes it as a PNG file.
//
//   render [-h | --help] <output.png> [<width> <height>]     (default 800 x 600)

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output_file.hpp"
#include "png.hpp"
#include "scene.hpp"

namespace {

constexpr int max_side = 16384;

void print_usage(std::FILE* stream) {
    std::fprintf(stream,
                 "usage: render <output.png> [<width> <height>]\n"
                 "  Renders the unit sphere as a mirror ball into a PNG file: 800 x 600 pixels\n"
                 "  by default, each side 1 to %d.\n"
                 "options:\n"
                 "  -h, --help   print this help and exit\n",
                 max_side);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "render: %s\n", message.c_str());
    print_usage(stderr);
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

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Step: help wherever it is asked for; then a name that starts with '-'
    // is an option, never the output.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            print_usage(stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    if (argc >= 2 && argv[1][0] == '-') {
        return usage_error(std::string("unknown option ") + argv[1]);
    }
    if (argc != 2 && argc != 4) {
        return usage_error("expected an output path, optionally followed by a width and a height");
    }
    const std::string path = argv[1];
    if (!ends_with(path, ".png")) {
        return usage_error("the output's name must end in .png");
    }
    int width = 800;
    int height = 600;
    if (argc == 4) {
        width = parse_side(argv[2]);
        height = parse_side(argv[3]);
        if (width == 0 || height == 0) {
            return usage_error("width and height must be whole numbers in range");
        }
    }

    // Step: the picture, encoded, then written safely.
    std::vector<std::uint8_t> bytes;
    std::string error = encode_png(width, height, scene::render(width, height), bytes);
    if (error.empty()) {
        error = write_file(path, bytes);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
