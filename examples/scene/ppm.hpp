#pragma once

#include <cstdint>
#include <vector>

// 8-bit RGB pixels, rows from the top, as the bytes of a binary PPM (P6) file.
std::vector<std::uint8_t> encode_ppm(int width, int height, const std::vector<std::uint8_t>& rgb);
