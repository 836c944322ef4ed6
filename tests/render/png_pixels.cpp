// Decodes a PNG file to raw 8-bit RGB and writes those bytes to a file, so that
// a test can hash the pixels rather than the compressed file.
//
//   png_pixels <input.png> <output.rgb>

#include <png.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_pixels <input.png> <output.rgb>\n");
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "png_pixels: %s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "png_pixels: %s: %s\n", argv[1], image.message);
        return 1;
    }
    std::printf("%u %u\n", image.width, image.height);

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "png_pixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
