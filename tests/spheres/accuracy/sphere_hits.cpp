// Reads rays and spheres as float bit patterns and writes the hits that the
// library (or, with --textbook, the textbook float routine) finds, for the
// accuracy check (check_sphere_accuracy.py).  One case a line, singles as
// eight hexadecimal digits:
//
//   i ox oy oz dx dy dz cx cy cz r t_min t_max   intersect_sphere
//       -> "1 t px py pz nx ny nz" or "0"
//   scene cx cy cz r [cx cy cz r ...]            the spheres of the c lines after it
//   c ox oy oz dx dy dz t_min t_max              closest_hit over them
//       -> "1 index t px py pz nx ny nz" or "0"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "bench/textbook_sphere.hpp"

namespace {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;

struct Routines {
    int (*intersect)(const Ray&, const Sphere&, float, float, Hit&);
    int (*closest)(const Ray&, const Sphere*, std::size_t, float, float, Hit&, std::size_t&);
};

// The library's closest_hit is overloaded: pick the one-ray form.
int library_closest(const Ray& ray, const Sphere* spheres, std::size_t n, float t_min, float t_max, Hit& hit,
                    std::size_t& index) {
    return geometry::closest_hit(ray, spheres, n, t_min, t_max, hit, index);
}

int library_intersect(const Ray& ray, const Sphere& sphere, float t_min, float t_max, Hit& hit) {
    return geometry::intersect_sphere(ray, sphere, t_min, t_max, hit);
}

float parse_single(const std::string& word, bool& ok) {
    char* end = nullptr;
    errno = 0;
    const unsigned long bits = std::strtoul(word.c_str(), &end, 16);
    ok = ok && word.size() == 8 && *end == '\0' && errno == 0;
    const auto pattern = static_cast<std::uint32_t>(bits);
    float value = 0.0F;
    std::memcpy(&value, &pattern, sizeof value);
    return value;
}

unsigned bits_of(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void write_hit(std::ostream& out, const Hit& hit) {
    char text[80];
    std::snprintf(text, sizeof text, "%08x %08x %08x %08x %08x %08x %08x", bits_of(hit.t), bits_of(hit.point.x),
                  bits_of(hit.point.y), bits_of(hit.point.z), bits_of(hit.normal.x), bits_of(hit.normal.y),
                  bits_of(hit.normal.z));
    out << text;
}

Ray ray_from(const std::vector<float>& v) { return Ray{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}}; }

// One line: false when it is malformed.
bool run_line(const std::string& line, const Routines& routines, std::vector<Sphere>& scene, std::ostream& out) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    std::vector<float> v;
    bool ok = true;
    for (std::string word; words >> word;) {
        v.push_back(parse_single(word, ok));
    }
    if (!ok) {
        return false;
    }
    if (kind == "scene" && !v.empty() && v.size() % 4 == 0) {
        scene.clear();
        for (std::size_t i = 0; i < v.size(); i += 4) {
            scene.push_back(Sphere{{v[i], v[i + 1], v[i + 2]}, v[i + 3]});
        }
        return true;
    }
    Hit hit{};
    if (kind == "i" && v.size() == 12) {
        const Sphere sphere{{v[6], v[7], v[8]}, v[9]};
        if (routines.intersect(ray_from(v), sphere, v[10], v[11], hit) == 1) {
            out << "1 ";
            write_hit(out, hit);
            out << '\n';
        } else {
            out << "0\n";
        }
        return true;
    }
    if (kind == "c" && v.size() == 8) {
        std::size_t index = 0;
        if (routines.closest(ray_from(v), scene.data(), scene.size(), v[6], v[7], hit, index) == 1) {
            out << "1 " << index << ' ';
            write_hit(out, hit);
            out << '\n';
        } else {
            out << "0\n";
        }
        return true;
    }
    return false;
}

int usage() {
    std::cerr << "usage: sphere_hits [--textbook] [<cases.txt>]   (standard input without a file)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Routines routines{library_intersect, library_closest};
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--textbook") {
            routines = Routines{textbook::intersect_sphere, textbook::closest_hit};
        } else if (path.empty() && !arg.empty() && arg[0] != '-') {
            path = arg;
        } else {
            return usage();
        }
    }
    std::ifstream file;
    if (!path.empty()) {
        file.open(path);
        if (!file) {
            std::cerr << "sphere_hits: cannot read " << path << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }
    std::istream& in = path.empty() ? std::cin : file;
    std::ios::sync_with_stdio(false);

    // Step: one result line per ray line, in order.
    std::vector<Sphere> scene;
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty()) {
            continue;
        }
        if (!run_line(line, routines, scene, std::cout)) {
            std::cerr << "sphere_hits: line " << number << " is not a case: " << line.substr(0, 60) << "\n";
            return 1;
        }
    }
    if (in.bad()) {
        std::cerr << "sphere_hits: reading the cases failed\n";
        return 1;
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "sphere_hits: writing the hits failed\n";
        return 1;
    }
    return 0;
}
