/*
 * Encodes RGB pixels straight into a temporary file beside the destination, then renames it, so a
 * failed encode leaves an existing picture intact.
 */
#include "png_file.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
    const std::string partial = path + ".partial";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;

    // Stride 0 means packed rows, so `rgb` must hold width * height * 3 bytes.
    if (png_image_write_to_file(&image, partial.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        const std::string message = image.message;
        std::remove(partial.c_str());
        return "cannot write " + partial + ": " + message;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        // The error text is taken first because std::remove may overwrite errno.
        const std::string message = std::strerror(errno);
        std::remove(partial.c_str());
        return "cannot move " + partial + " to " + path + ": " + message;
    }
    return {};
}
