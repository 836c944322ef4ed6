/*
 * Reads the vector file line by line into records that the tests walk through. An i line stands
 * alone, while a scene line opens a new Scene that collects the c lines after it, so the order of
 * lines matters. The readers take their values from a Fields object one after another, which makes
 * the order of the calls the line format. A file that cannot be opened gives empty lists, so
 * callers must check the sizes.
 */
#pragma once

// The reference vectors of tests/data/spheres_vectors.txt, read into records.
// tests/reference/generate_spheres_vectors.py writes the file and documents its lines.

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "unit_sphere/vectors.hpp"

#ifndef RAYSPHERE_SPHERES_FILE
#error "RAYSPHERE_SPHERES_FILE must name tests/data/spheres_vectors.txt"
#endif

namespace test_support {

using geometry::Hit;
using geometry::Sphere;

// An i line: intersect_sphere and reflect_at at its hit.
struct SphereVector {
    // Counted from 1 with comments and blank lines included, so a failure message leads straight
    // to the line in the file.
    int line = 0;
    Ray ray{};
    Sphere sphere{};
    float t_min = 0.0F;
    float t_max = 0.0F;
    int hit = 0;
    Hit expected{};
    Ray reflected{};
};

// A c line: closest_hit over the scene before it.
struct ClosestVector {
    int line = 0;
    Ray ray{};
    float t_min = 0.0F;
    float t_max = 0.0F;
    int hit = 0;
    std::size_t index = 0;
    Hit expected{};
};

struct Scene {
    std::vector<Sphere> spheres;
    std::vector<ClosestVector> rays;
};

struct SphereVectors {
    std::vector<SphereVector> intersections;
    std::vector<Scene> scenes;
};

inline Sphere read_sphere(Fields& f) {
    const Vec3 center = f.vec3();
    return Sphere{center, f.single()};
}

inline Hit read_hit(Fields& f) {
    const float t = f.single();
    // Read into a variable first, because the normal follows the point on the line.
    const Vec3 point = f.vec3();
    return Hit{t, point, f.vec3()};
}

inline SphereVectors load_sphere_vectors() {
    std::ifstream file(RAYSPHERE_SPHERES_FILE);
    SphereVectors vectors;
    std::string text;
    int line = 0;
    while (std::getline(file, text)) {
        ++line;
        if (text.empty() || text[0] == '#') {
            continue;
        }
        const std::string kind = text.substr(0, text.find(' '));
        Fields f(text.substr(kind.size()));
        if (kind == "scene") {
            Scene scene;
            // Every sphere is four words with a space before each, so the spaces give the count: 8
            // of them mean 2 spheres.
            for (auto count = std::count(text.begin(), text.end(), ' ') / 4; count > 0; --count) {
                scene.spheres.push_back(read_sphere(f));
            }
            vectors.scenes.push_back(scene);
        } else if (kind == "i") {
            SphereVector v;
            v.line = line;
            v.ray = f.ray();
            v.sphere = read_sphere(f);
            v.t_min = f.single();
            v.t_max = f.single();
            f.bar();
            v.hit = f.integer();
            // A miss has nothing after its 0, so the expected values keep their defaults and must
            // not be compared.
            if (v.hit == 1) {
                v.expected = read_hit(f);
                f.bar();
                v.reflected = f.ray();
            }
            vectors.intersections.push_back(v);
        } else if (kind == "c" && !vectors.scenes.empty()) {
            ClosestVector v;
            v.line = line;
            v.ray = f.ray();
            v.t_min = f.single();
            v.t_max = f.single();
            f.bar();
            v.hit = f.integer();
            if (v.hit == 1) {
                v.index = static_cast<std::size_t>(f.integer());
                v.expected = read_hit(f);
            }
            vectors.scenes.back().rays.push_back(v);
        }
    }
    return vectors;
}

}  // namespace test_support
