#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether this build can write PNG files (it has libpng).
bool png_supported();

// 8-bit RGB pixels, rows from the top, as the bytes of a PNG file.  Returns
// an empty string and fills `bytes`, or says what went wrong (in a build
// without libpng, always).
std::string encode_png(int width, int height, const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& bytes);
