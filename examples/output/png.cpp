/*
 * Encodes RGB pixels into PNG bytes in memory through libpng, returning failures as text.
 */
#include "png.hpp"

#include <png.h>

bool png_supported() { return true; }

std::string encode_png(int width, int height, const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Step: the size first, then the image into a buffer of that size.
    png_alloc_size_t size = 0;
    // A null buffer makes libpng compute only the size; stride 0 means packed rows, so `rgb` must
    // hold width * height * 3 bytes.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
        return std::string("cannot encode the PNG image: ") + image.message;
    }
    bytes.resize(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
        return std::string("cannot encode the PNG image: ") + image.message;
    }
    // The second call sets `size` to the bytes it wrote.
    bytes.resize(size);
    return {};
}
