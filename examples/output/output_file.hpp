#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to the file at `path` so that it appears complete or not at
// all: they go to a new file of a unique name in the same folder, which is
// renamed over `path` once written and closed.
//
// Only a missing path or a regular file is replaced; a replaced file keeps
// its permissions.  A symbolic link is followed to the file it names (a
// relative link from its own folder, through any chain of links), and that
// file is written by the same rule: the link stays a link.  A directory, a
// device, a FIFO, a socket or another special file is refused with a message
// and never written or replaced.  When anything fails, nothing is left
// behind.  Returns an empty string on success, otherwise what went wrong.
std::string write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
