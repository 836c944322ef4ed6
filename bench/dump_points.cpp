// Writes the benchmark's ray sets and the hit points each intersection gives
// for them, as float bits in hexadecimal, for bench/point_errors.py:
// <dir>/<set>.rays (six floats a line) and <dir>/<set>.<routine> (the hit
// flag and three floats a line).  Then the scene benchmark's camera rays,
// <dir>/scene.rays, and for each of its scenes <dir>/scene<m>.spheres (four
// floats a line) and <dir>/scene<m>.<routine> (the hit flag, the index of
// the sphere in decimal and three floats a line).  Usage: dump_points <dir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "ray_sets.hpp"
#include "scene_sets.hpp"
#include "textbook.hpp"
#include "textbook_sphere.hpp"
#if RAYSPHERE_EMBREE
#include "embree_sphere.hpp"
#endif

namespace {

using geometry::Hit;
using geometry::Ray;
using geometry::Sphere;
using geometry::Vec3;

// Copying the bytes keeps the exact float, so 1.0F prints as 3f800000 and -0.0F as 80000000, which
// a decimal print could blur.
unsigned bits(float value) {
    std::uint32_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

// Each line brings its own newline. The directory has to exist already, since fopen creates only
// the file, and an existing file is emptied first.
bool write_file(const std::string& path, const std::vector<std::string>& lines) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "dump_points: cannot open %s\n", path.c_str());
        return false;
    }
    for (const std::string& line : lines) {
        std::fputs(line.c_str(), file);
    }
    // Output still in the buffer is written by fclose, so a failure at that last step shows up
    // only in its result.
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "dump_points: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Takes two vectors of equal length, matched by index. The flag decides whether the floats mean
// anything: on a miss they are just what the point's slot holds.
std::vector<std::string> point_lines(const std::vector<Vec3>& points, const std::vector<int>& hits) {
    std::vector<std::string> lines;
    // Room for the longest line: 11 characters of flag, three times a space and eight digits, the
    // newline and the terminator make 40.
    char line[64];
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3& p = points[i];
        std::snprintf(line, sizeof line, "%d %08x %08x %08x\n", hits[i], bits(p.x), bits(p.y), bits(p.z));
        lines.emplace_back(line);
    }
    return lines;
}

std::vector<std::string> ray_lines(const std::vector<Ray>& rays) {
    std::vector<std::string> lines;
    // Six words of eight digits, five spaces, the newline and the terminator take 55 characters.
    char line[96];
    for (const Ray& r : rays) {
        std::snprintf(line, sizeof line, "%08x %08x %08x %08x %08x %08x\n", bits(r.origin.x),
                      bits(r.origin.y), bits(r.origin.z), bits(r.direction.x), bits(r.direction.y),
                      bits(r.direction.z));
        lines.emplace_back(line);
    }
    return lines;
}

// Like point_lines with the sphere's index after the flag; index and point count only where the
// flag is set.
std::vector<std::string> scene_lines(const std::vector<Vec3>& points, const std::vector<std::size_t>& index,
                                     const std::vector<int>& hits) {
    std::vector<std::string> lines;
    // An 11-character flag, a 20-digit index and the three words come to 61 characters with
    // spaces, newline and terminator.
    char line[80];
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3& p = points[i];
        std::snprintf(line, sizeof line, "%d %zu %08x %08x %08x\n", hits[i], index[i], bits(p.x), bits(p.y),
                      bits(p.z));
        lines.emplace_back(line);
    }
    return lines;
}

// The scene benchmark's rays and, for each scene, what the batch closest_hit,
// the textbook loop and Embree find.
bool dump_scenes(const std::string& dir) {
    // The camera does not depend on the scene, so one ray file serves every scene size.
    const std::vector<Ray> rays = scene_sets::camera();
    bool ok = write_file(dir + "/scene.rays", ray_lines(rays));
    for (const std::size_t m : scene_sets::sizes) {
        const std::vector<Sphere> spheres = scene_sets::scene(m);
        const std::string stem = dir + "/scene" + std::to_string(m);
        std::vector<std::string> lines;
        char line[64];
        for (const Sphere& s : spheres) {
            std::snprintf(line, sizeof line, "%08x %08x %08x %08x\n", bits(s.center.x), bits(s.center.y),
                          bits(s.center.z), bits(s.radius));
            lines.emplace_back(line);
        }
        // Once a write has failed, the && skips all later writes and keeps ok false, though the
        // remaining scenes are still computed.
        ok = ok && write_file(stem + ".spheres", lines);
        // These arrays are made afresh for each scene but shared by the routines within it, so
        // each result must be written out before the next routine runs.
        std::vector<Hit> hits(rays.size());
        std::vector<Vec3> points(rays.size());
        std::vector<std::size_t> index(rays.size());
        std::vector<int> found(rays.size());
        // The interval from 0 to infinity is the one Embree's rays get too, so the routines answer
        // the same question.
        geometry::closest_hit(rays.data(), rays.size(), spheres.data(), m, 0.0F, INFINITY, hits.data(),
                              index.data(), found.data());
        for (std::size_t i = 0; i < rays.size(); ++i) {
            points[i] = hits[i].point;
        }
        ok = ok && write_file(stem + ".batch", scene_lines(points, index, found));
        for (std::size_t i = 0; i < rays.size(); ++i) {
            // The flag is the return value, while the hit and the index are written through
            // references into the arrays the batch filled.
            found[i] = textbook::closest_hit(rays[i], spheres.data(), m, 0.0F, INFINITY, hits[i], index[i]);
            points[i] = hits[i].point;
        }
        ok = ok && write_file(stem + ".textbook", scene_lines(points, index, found));
#if RAYSPHERE_EMBREE
        // Built once per sphere list and used by both modes, then released at the end of this pass
        // of the loop.
        const embree_sphere::Scene scene(spheres);
        const std::pair<const char*, embree_sphere::Mode> modes[] = {
            {"embree1", embree_sphere::Mode::one}, {"embree16", embree_sphere::Mode::sixteen}};
        for (const auto& [mode_name, mode] : modes) {
            // For a miss, intersect writes only the flag, so the index and point on such a line
            // are left from the textbook loop above.
            scene.intersect(mode, rays.data(), rays.size(), points.data(), found.data(), index.data());
            ok = ok && write_file(stem + "." + mode_name, scene_lines(points, index, found));
        }
#endif
    }
    return ok;
}

}  // namespace

// Exits with 0 on success or help, 1 when a file could not be written and 2 for wrong arguments.
int main(int argc, char** argv) {
    const char* usage = "usage: dump_points <dir>\n"
                        "  Writes the benchmark's rays and each routine's hit points into <dir>,\n"
                        "  for bench/point_errors.py.\n"
                        "options:\n"
                        "  -h, --help   print this help and exit\n";
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // The argument count is tested first, so argv[1] is read only when it exists. A leading dash
    // is refused, so a mistyped option is not taken for a directory.
    if (argc != 2 || argv[1][0] == '-') {
        // The extra message appears only for a single argument starting with a dash; a wrong
        // number of arguments gets the usage text alone.
        std::fprintf(stderr, "%s%s", argc == 2 ? "dump_points: unknown option\n" : "", usage);
        return 2;
    }
    const std::string dir = argv[1];
    // The first member becomes part of the file name, so the camera set gives camera.rays,
    // camera.batch and camera.textbook.
    const std::pair<const char*, std::vector<Ray>> sets[] = {
        {"camera", ray_sets::camera()}, {"random", ray_sets::random()}, {"miss", ray_sets::miss()}};
#if RAYSPHERE_EMBREE
    // The default scene is the unit sphere at the origin, and one instance serves all three ray
    // sets.
    const embree_sphere::Scene scene;
#endif
    for (const auto& [name, rays] : sets) {
        bool ok = write_file(dir + "/" + name + ".rays", ray_lines(rays));
        // Every routine below overwrites these two arrays in turn, so their contents go to a file
        // before the next one starts.
        std::vector<Vec3> points(rays.size());
        std::vector<int> hits(rays.size());
        geometry::intersect_sphere(rays.data(), rays.size(), points.data(), hits.data());
        ok = ok && write_file(dir + "/" + name + ".batch", point_lines(points, hits));
        for (std::size_t i = 0; i < rays.size(); ++i) {
            // The same rays one call at a time, with the point written straight into its slot and
            // the flag returned.
            hits[i] = textbook::intersect_sphere(rays[i], points[i]);
        }
        ok = ok && write_file(dir + "/" + name + ".textbook", point_lines(points, hits));
#if RAYSPHERE_EMBREE
        const std::pair<const char*, embree_sphere::Mode> modes[] = {{"embree1", embree_sphere::Mode::one},
                                                                     {"embree16", embree_sphere::Mode::sixteen},
                                                                     {"embree1M", embree_sphere::Mode::stream}};
        for (const auto& [mode_name, mode] : modes) {
            // No index is asked for, because this scene holds a single sphere. Points of missed
            // rays keep their earlier values here as well.
            scene.intersect(mode, rays.data(), rays.size(), points.data(), hits.data());
            ok = ok && write_file(dir + "/" + name + "." + mode_name, point_lines(points, hits));
        }
#endif
        // A failed write ends the run after its set, before the other sets and the scenes are
        // tried.
        if (!ok) {
            return 1;
        }
    }
    return dump_scenes(dir) ? 0 : 1;
}
