/*
 * Lets callers link without libpng: encoding always returns an error and leaves `bytes` untouched.
 */
#include "png.hpp"

bool png_supported() { return false; }

std::string encode_png(int /*width*/, int /*height*/, const std::vector<std::uint8_t>& /*rgb*/,
                       std::vector<std::uint8_t>& /*bytes*/) {
    return "this build has no libpng and cannot write PNG files; write a .ppm file instead";
}
