#pragma once

// A tree over spheres: the same answers as closest_hit over the array, bit for
// bit (the loop's Hit, the lowest index on ties, 0 with outputs untouched), on
// every target; the tree only skips spheres that loop would not pick.

#include <cstddef>
#include <memory>

#include "geometry/records.hpp"

namespace geometry {

namespace tree {
struct TreeData;  // the nodes and the copied spheres (geometry/tree/tree_data.hpp)
struct Access;    // how the routines reach them
}  // namespace tree

// A bounding volume hierarchy over spheres: built once, then read by any
// number of threads at once.  The index of a sphere is its position in the
// array it was built from.  A moved-from tree holds no spheres: it may be
// assigned to or destroyed, size() gives 0, and update or a query throws
// std::logic_error.
class SphereTree {
public:
    // Copies what it needs of spheres[0..m); the array may go afterwards.
    // spheres may be null only when m is 0 (else std::invalid_argument).
    SphereTree(const Sphere* spheres, std::size_t m);
    ~SphereTree();
    SphereTree(SphereTree&& other) noexcept;
    SphereTree& operator=(SphereTree&& other) noexcept;
    SphereTree(const SphereTree&) = delete;
    SphereTree& operator=(const SphereTree&) = delete;

    // m.
    std::size_t size() const;

    // The same m spheres, moved or resized (valid or not): the boxes are
    // refitted, the shape kept.  Every answer afterwards is that of a tree
    // built from these spheres.  update needs the tree to itself: no other
    // thread may read it (a query, size()) until update returns.  spheres
    // may be null only when m is 0 (else std::invalid_argument).
    void update(const Sphere* spheres);

private:
    friend struct tree::Access;
    std::unique_ptr<tree::TreeData> data_;
};

// closest_hit over the tree's spheres: what closest_hit over the array gives.
int closest_hit(const Ray& ray, const SphereTree& tree, float t_min, float t_max, Hit& hit,
                std::size_t& index);

// Many rays: element i is the one-ray result for rays[i]; found[i] is always
// written, hits[i] and index[i] only where found[i] is 1.  The batches
// trace 4,096 rays or more over 100,000 spheres or more in an order of
// their own, in working memory of about 24 bytes a ray taken before any
// output is written (std::bad_alloc where there is none).
void closest_hit(const Ray* rays, std::size_t n, const SphereTree& tree, float t_min, float t_max, Hit* hits,
                 std::size_t* index, int* found);

// Many rays, each over its own interval: element i is the one-ray result for
// rays[i] over (t_min[i], t_max[i]); found[i] is always written, hits[i] and
// index[i] only where found[i] is 1.
void closest_hit(const Ray* rays, std::size_t n, const SphereTree& tree, const float* t_min,
                 const float* t_max, Hit* hits, std::size_t* index, int* found);

// 1 exactly when closest_hit would find a hit, else 0; stops at the first one.
int occluded(const Ray& ray, const SphereTree& tree, float t_min, float t_max);

// Many rays: found[i] = occluded(rays[i], ...).
void occluded(const Ray* rays, std::size_t n, const SphereTree& tree, float t_min, float t_max, int* found);

// Many rays, each over its own interval: found[i] = occluded(rays[i], tree,
// t_min[i], t_max[i]).
void occluded(const Ray* rays, std::size_t n, const SphereTree& tree, const float* t_min, const float* t_max,
              int* found);

}  // namespace geometry
