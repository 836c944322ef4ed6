#pragma once

// The reference vectors of tests/data/unit_sphere_vectors.txt, read into records.
// tests/reference/generate_unit_sphere_vectors.py writes the file and documents its lines.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "float_bits.hpp"
#include "geometry/geometry.hpp"

#ifndef RAYSPHERE_VECTORS_FILE
#error "RAYSPHERE_VECTORS_FILE must name tests/data/unit_sphere_vectors.txt"
#endif

namespace test_support {

using geometry::Ray;
using geometry::Vec3;

// One line of the file: a ray and t, then what each routine gives.
struct Vector {
    int line = 0;
    Ray ray{};
    float t = 0.0F;
    float dot = 0.0F;
    int count = 0;
    int hit = 0;
    Vec3 point{};
    Ray at{};  // reflect_at(ray, t)
    int reflected = 0;
    Ray out{};  // reflect_on_sphere(ray)
    int surface_hit = 0;
    Vec3 surface_point{};  // intersect_from_surface(ray)
    int surface_reflected = 0;
    Ray surface_out{};  // reflect_from_surface(ray)
};

class Fields {
public:
    explicit Fields(const std::string& text) : in_(text) {}

    float single() {
        const std::string token = next();
        return from_bits(static_cast<std::uint32_t>(std::stoul(token, nullptr, 16)));
    }
    Vec3 vec3() {
        const float x = single();
        const float y = single();
        return Vec3{x, y, single()};
    }
    Ray ray() {
        const Vec3 origin = vec3();
        return Ray{origin, vec3()};
    }
    int integer() { return std::stoi(next()); }
    // A routine's 0 or 1, then its record where it is 1, or one '-' per float
    // of the record where it is 0 (the record is then left as it was).
    template <typename Record>
    int hit_then(Record& record) {
        const int hit = integer();
        if (hit == 1) {
            read(record);
        } else {
            skip(static_cast<int>(sizeof(Record) / sizeof(float)));
        }
        return hit;
    }
    void skip(int n) {
        for (int i = 0; i < n; ++i) {
            next();
        }
    }
    void bar() {
        if (next() != "|") {
            throw std::runtime_error("expected '|'");
        }
    }

private:
    void read(Vec3& point) { point = vec3(); }
    void read(Ray& out) { out = ray(); }
    std::string next() {
        std::string token;
        if (!(in_ >> token)) {
            throw std::runtime_error("line too short");
        }
        return token;
    }
    std::istringstream in_;
};

inline Vector parse(const std::string& text, int line) {
    Fields f(text);
    Vector v;
    v.line = line;
    v.ray = f.ray();
    v.t = f.single();
    f.bar();
    v.dot = f.single();
    v.count = f.integer();
    f.bar();
    v.hit = f.hit_then(v.point);
    f.bar();
    v.at = f.ray();
    f.bar();
    v.reflected = f.hit_then(v.out);
    f.bar();
    v.surface_hit = f.hit_then(v.surface_point);
    f.bar();
    v.surface_reflected = f.hit_then(v.surface_out);
    return v;
}

inline std::vector<Vector> load_vectors() {
    std::ifstream file(RAYSPHERE_VECTORS_FILE);
    std::vector<Vector> vectors;
    std::string text;
    int line = 0;
    while (std::getline(file, text)) {
        ++line;
        if (!text.empty() && text[0] != '#') {
            vectors.push_back(parse(text, line));
        }
    }
    return vectors;
}

}  // namespace test_support
