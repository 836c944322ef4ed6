/*
 * Every failure comes back as text, and the rename runs only after the partial file is fully
 * written and closed.
 */
#include "output_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

std::string write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string partial = path + ".partial";
    // Binary mode: Windows text streams would turn each 10 byte into 13 10.
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        return "cannot write " + partial + ": " + std::strerror(errno);
    }
    // An empty vector counts as written, since 0 == 0.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose may change errno, so the write's own error is saved before it.
    const int write_error = errno;
    // Buffered bytes may be flushed only here, so a full disk can show up as a failed close.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        const std::string message = std::strerror(written ? errno : write_error);
        std::remove(partial.c_str());
        return "cannot write " + partial + ": " + message;
    }
    // std::filesystem::rename replaces an existing file on Windows too, where
    // std::rename fails.
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::remove(partial.c_str());
        return "cannot move " + partial + " to " + path + ": " + error.message();
    }
    return {};
}
