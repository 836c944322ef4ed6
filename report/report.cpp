/*
 * Runs one ray through the unit-sphere routines in turn and hands each result to a Writer, whose
 * running length sets where the next line lands and how much room it has.
 */
#include "report.hpp"

#include <cstdio>

namespace report {

namespace {

// Appends formatted lines to a caller's buffer, counting the full length even
// where the buffer is too short for it.
class Writer {
public:
    Writer(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {
        // A size of 0 leaves the buffer untouched.
        if (size_ > 0) {
            buffer_[0] = '\0';
        }
    }

    void vec3(const char* label, const geometry::Vec3& v) {
        add(std::snprintf(at(), room(), "%s%f %f %f\n", label, double{v.x}, double{v.y}, double{v.z}));
    }
    void count(int intersections) {
        add(std::snprintf(at(), room(), "Nombre intersections  : %d\n", intersections));
    }
    void line(const char* text) { add(std::snprintf(at(), room(), "%s\n", text)); }

    std::size_t length() const { return length_; }

private:
    // Once the text has outgrown the buffer this is null and room() is 0, which snprintf accepts:
    // it writes nothing but still returns the line's length. With size 10 and length 8, a
    // 5-character line stores one character and '\0', and length becomes 13.
    char* at() const { return length_ < size_ ? buffer_ + length_ : nullptr; }
    std::size_t room() const { return length_ < size_ ? size_ - length_ : 0; }
    // A negative result is snprintf's error and must not reach the unsigned length.
    void add(int written) {
        if (written > 0) {
            length_ += static_cast<std::size_t>(written);
        }
    }

    char* buffer_;
    std::size_t size_;
    std::size_t length_ = 0;
};

}  // namespace

std::size_t format(const geometry::Ray& ray, char* buffer, std::size_t size) {
    Writer out(buffer, size);
    // Shared by both routines below, so each reads it only after its own returns 1.
    geometry::Ray result{};

    out.vec3("Rayon initial : ", ray.origin);
    out.vec3("                ", ray.direction);
    out.count(geometry::count_intersections(ray));

    if (geometry::intersect_sphere(ray, result.origin) == 1) {
        out.vec3("Pos intersection : ", result.origin);
    } else {
        out.line("Pas d'intersection");
    }

    if (geometry::reflect_on_sphere(ray, result) == 1) {
        out.vec3("Rayon reflechi : ", result.origin);
        out.vec3("                 ", result.direction);
    } else {
        out.line("Pas de reflexion");
    }
    return out.length();
}

}  // namespace report
