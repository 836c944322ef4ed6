#pragma once

#include <stdexcept>

#include "geometry/sphere_tree.hpp"
#include "geometry/tree/tree_data.hpp"

// The storage behind a SphereTree, for the library's routines and the
// benchmark's floor.
namespace geometry::tree {

struct Access {
    static const TreeData& of(const SphereTree& t) { return *checked(t.data_.get()); }
    static TreeData& of(SphereTree& t) { return *checked(t.data_.get()); }

private:
    // Guard: a moved-from tree has no storage to read.
    static TreeData* checked(TreeData* data) {
        if (data == nullptr) {
            throw std::logic_error("SphereTree: a moved-from tree holds no spheres; assign a tree to it first");
        }
        return data;
    }
};

}  // namespace geometry::tree
