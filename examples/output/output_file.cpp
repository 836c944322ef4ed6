#include "output_file.hpp"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Links followed before giving up, as the kernel's own limit for a path.
constexpr int max_links = 40;
// Unique names tried before giving up on the folder.
constexpr int max_names = 100;

#ifdef _WIN32
int create_new(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long write_some(int fd, const std::uint8_t* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}
int close_file(int fd) { return _close(fd); }
#else
// 0666: the new file gets the permissions the umask leaves, as fopen's do.
int create_new(const fs::path& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
long write_some(int fd, const std::uint8_t* data, std::size_t size) {
    return static_cast<long>(write(fd, data, size < SSIZE_MAX ? size : SSIZE_MAX));
}
int close_file(int fd) { return close(fd); }
#endif

std::string describe(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a directory";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::block:
            return "a block device";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "a special file";
    }
}

// `path`, or for a symbolic link the file at the end of its chain of links.
// Returns an empty string, or what went wrong.
std::string follow_links(fs::path& path) {
    for (int hop = 0; hop < max_links; ++hop) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (status.type() != fs::file_type::symlink) {
            return {};
        }
        const fs::path next = fs::read_symlink(path, error);
        if (error) {
            return "cannot read the link " + path.string() + ": " + error.message();
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return "too many levels of symbolic links";
}

// A new file of a unique name beside `target`: its descriptor and name, or -1.
int create_beside(const fs::path& target, fs::path& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::mt19937 random(device() ^ static_cast<std::uint32_t>(
                                       std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<std::size_t> letter(0, sizeof letters - 2);
    for (int attempt = 0; attempt < max_names; ++attempt) {
        std::string suffix(6, ' ');
        for (char& c : suffix) {
            c = letters[letter(random)];
        }
        name = target.parent_path() / ("." + target.filename().string() + "." + suffix + ".tmp");
        errno = 0;
        const int fd = create_new(name);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// All of `bytes` to `fd`, then closed.  Returns 0, or the error number.
int write_and_close(int fd, const std::vector<std::uint8_t>& bytes) {
    int failure = 0;
    for (std::size_t done = 0; done < bytes.size() && failure == 0;) {
        const long count = write_some(fd, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            failure = count < 0 ? errno : EIO;
        }
    }
    // A close can report a write the system deferred.
    if (close_file(fd) != 0 && failure == 0) {
        failure = errno;
    }
    return failure;
}

}  // namespace

std::string write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Step: the file the bytes are for, through any links.
    fs::path target = path;
    std::string error = follow_links(target);
    const std::string shown = target == fs::path(path) ? path : path + " (a link to " + target.string() + ")";
    if (!error.empty()) {
        return "cannot write " + shown + ": " + error;
    }

    // Step: only a missing path or a regular file may be replaced.  (The
    // check and the rename are two steps: a file made at the path between
    // them would be replaced.)
    std::error_code status_error;
    const fs::file_status status = fs::symlink_status(target, status_error);
    const bool replacing = status.type() == fs::file_type::regular;
    if (status.type() != fs::file_type::not_found && !replacing) {
        if (status_error) {
            return "cannot write " + shown + ": " + status_error.message();
        }
        return "cannot write " + shown + ": it is " + describe(status.type()) +
               ", not a regular file, and is left as it is";
    }

    // Step: the bytes into a new file beside it, with the permissions of the
    // file it replaces.
    fs::path partial;
    const int fd = create_beside(target, partial);
    const int create_error = errno;
    if (fd < 0) {
        const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        return "cannot write " + shown + ": cannot create a file in " + folder.string() + ": " +
               std::strerror(create_error);
    }
    const int write_error = write_and_close(fd, bytes);
    std::error_code move_error;
    if (write_error != 0) {
        fs::remove(partial, move_error);
        return "cannot write " + shown + ": " + std::strerror(write_error);
    }
    if (replacing) {
        fs::permissions(partial, status.permissions() & fs::perms::all, fs::perm_options::replace, move_error);
    }

    // Step: the finished file into place.
    if (!move_error) {
        fs::rename(partial, target, move_error);
    }
    if (move_error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return "cannot write " + shown + ": cannot move the finished file into place: " + move_error.message();
    }
    return {};
}
