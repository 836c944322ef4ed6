/*
 * Joins a text header and the unchanged samples: a 2 x 1 picture gets 11 header bytes before its
 * 6.
 */
#include "ppm.hpp"

#include <string>

std::vector<std::uint8_t> encode_ppm(int width, int height, const std::vector<std::uint8_t>& rgb) {
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    return bytes;
}
