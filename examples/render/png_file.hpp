#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes 8-bit RGB pixels as a PNG file.  The file appears complete or not at
// all: the image goes to `<path>.partial` first, which is renamed to `path`
// once written, and removed when anything fails.  Returns an empty string on
// success, otherwise what went wrong.
std::string write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);
