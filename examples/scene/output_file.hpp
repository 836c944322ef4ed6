#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to `path`, which appears complete or not at all: they go to
// `<path>.partial` first, which is renamed to `path` once written and closed,
// and removed when anything fails.  Returns an empty string on success,
// otherwise what went wrong.
std::string write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
