#pragma once

#include <cstddef>

#include "geometry/geometry.hpp"

// The program's six-line report for one ray, in its own words.
namespace report {

// Room for any ray's report, the longest finite floats included.
constexpr std::size_t capacity = 1024;

// Writes the report for `ray` into `buffer` (lines end in '\n', the text ends
// in '\0') and returns its length without the '\0'.  Like snprintf, a buffer
// shorter than the report gets as much as fits, and the full length is still
// returned.
std::size_t format(const geometry::Ray& ray, char* buffer, std::size_t size);

}  // namespace report
