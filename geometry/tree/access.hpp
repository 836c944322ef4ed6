#pragma once

#include "geometry/sphere_tree.hpp"
#include "geometry/tree/tree_data.hpp"

// The storage behind a SphereTree, for the library's routines and the
// benchmark's floor.
namespace geometry::tree {

struct Access {
    static const TreeData& of(const SphereTree& t) { return *t.data_; }
};

}  // namespace geometry::tree
