// Writes the benchmark's ray sets and the hit points each intersection gives
// for them, as float bits in hexadecimal, for bench/point_errors.py:
// <dir>/<set>.rays (six floats a line) and <dir>/<set>.<routine> (the hit
// flag and three floats a line).  Usage: dump_points <dir>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "ray_sets.hpp"
#include "textbook.hpp"
#if RAYSPHERE_EMBREE
#include "embree_sphere.hpp"
#endif

namespace {

using geometry::Ray;
using geometry::Vec3;

unsigned bits(float value) {
    std::uint32_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

bool write_file(const std::string& path, const std::vector<std::string>& lines) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "dump_points: cannot open %s\n", path.c_str());
        return false;
    }
    for (const std::string& line : lines) {
        std::fputs(line.c_str(), file);
    }
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "dump_points: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::vector<std::string> point_lines(const std::vector<Vec3>& points, const std::vector<int>& hits) {
    std::vector<std::string> lines;
    char line[64];
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3& p = points[i];
        std::snprintf(line, sizeof line, "%d %08x %08x %08x\n", hits[i], bits(p.x), bits(p.y), bits(p.z));
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dump_points <dir>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::pair<const char*, std::vector<Ray>> sets[] = {
        {"camera", ray_sets::camera()}, {"random", ray_sets::random()}, {"miss", ray_sets::miss()}};
#if RAYSPHERE_EMBREE
    const embree_sphere::Scene scene;
#endif
    for (const auto& [name, rays] : sets) {
        std::vector<std::string> lines;
        char line[96];
        for (const Ray& r : rays) {
            std::snprintf(line, sizeof line, "%08x %08x %08x %08x %08x %08x\n", bits(r.origin.x), bits(r.origin.y),
                          bits(r.origin.z), bits(r.direction.x), bits(r.direction.y), bits(r.direction.z));
            lines.emplace_back(line);
        }
        bool ok = write_file(dir + "/" + name + ".rays", lines);
        std::vector<Vec3> points(rays.size());
        std::vector<int> hits(rays.size());
        geometry::intersect_sphere(rays.data(), rays.size(), points.data(), hits.data());
        ok = ok && write_file(dir + "/" + name + ".batch", point_lines(points, hits));
        for (std::size_t i = 0; i < rays.size(); ++i) {
            hits[i] = textbook::intersect_sphere(rays[i], points[i]);
        }
        ok = ok && write_file(dir + "/" + name + ".textbook", point_lines(points, hits));
#if RAYSPHERE_EMBREE
        const std::pair<const char*, embree_sphere::Mode> modes[] = {{"embree1", embree_sphere::Mode::one},
                                                                     {"embree16", embree_sphere::Mode::sixteen},
                                                                     {"embree1M", embree_sphere::Mode::stream}};
        for (const auto& [mode_name, mode] : modes) {
            scene.intersect(mode, rays.data(), rays.size(), points.data(), hits.data());
            ok = ok && write_file(dir + "/" + name + "." + mode_name, point_lines(points, hits));
        }
#endif
        if (!ok) {
            return 1;
        }
    }
    return 0;
}
