// The traversal of a SphereTree, for one ray and for a group of rays that
// travel together.  Included inside a namespace, once per Highway target
// (tree_lanes-inl.h) or once for the plain build (tree_loops.cpp), after that
// namespace defines
//   node_slabs(node, setup, best, keys): for each child slot j, bit j of
//     the result set where a ray of `setup` (a RaySetup, or in the lanes a
//     GroupSetup) may meet a sphere of the child at a t no greater than
//     best, and keys[j] a lower bound of every such t (-inf for a box that
//     holds an origin);
//   leaf_nearest(tree, ray, first, count, t_min, t_max, nearest);
//   leaf_any(tree, ray, first, count, t_min, t_max).
// No include guard: each inclusion is in another namespace.
//
// The answer is the least (t, index) over the spheres, t the first root in
// (t_min, t_max) as the loop evaluates it: the loop keeps exactly that
// (docs/sphere-tree.md).  Any order of visits gives it, provided no sphere
// that could be that least is skipped: a child is passed over only when its
// lower bound is greater than the best t so far, never on equality, since a
// lower index may tie.

// The loop and the leaves' steps compiled as one body (measured: out of
// line, 25 % more time per scattered ray at 16,384 spheres).
#ifndef GEOMETRY_TREE_INLINE
#if defined(__GNUC__) || defined(__clang__)
#define GEOMETRY_TREE_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define GEOMETRY_TREE_INLINE __forceinline
#else
#define GEOMETRY_TREE_INLINE inline
#endif
#endif

// A child waiting on the stack: an inner node (leaf 0, `node` its index) or
// a leaf (leaf = 1 + its slot in `node`, the node that holds its box, its
// first sphere and its count: read when it is popped).
struct Pending {
    std::uint32_t node;
    std::uint32_t leaf;
    double key;
};

// Each node pops one entry and pushes at most tree_width; no path is longer
// than deepest_tree + 1 nodes (tree_data.hpp).
constexpr std::size_t stack_room = (tree_width - 1) * (deepest_tree + 1) + 1;

// The index of the lowest set bit of a word other than 0.
inline int lowest_bit(std::uint32_t word) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(word);
#else
    int bit = 0;
    while ((word & 1U) == 0) {
        word >>= 1U;
        ++bit;
    }
    return bit;
#endif
}

// The children of `node` (one of `nodes`) the ray may need, pushed farthest
// first so that the nearest is taken next.
template <class Setup>
inline void push_children(const Node* nodes, std::uint32_t parent, const Setup& setup, double best,
                          Pending* stack, std::size_t& top) {
    const Node& node = nodes[parent];
    alignas(64) double keys[tree_width];
    std::uint32_t visit = node_slabs(node, setup, best, keys);
    // Step: the children to visit pushed greatest key first, each inserted
    // among those already pushed by this node.
    const std::size_t base = top;
    while (visit != 0) {
        const auto j = static_cast<std::size_t>(lowest_bit(visit));
        visit &= visit - 1;
        std::size_t at = top++;
        while (at > base && stack[at - 1].key < keys[j]) {
            stack[at] = stack[at - 1];
            --at;
        }
        stack[at] = node.count[j] == 0 ? Pending{node.child[j], 0, keys[j]}
                                       : Pending{parent, static_cast<std::uint32_t>(j + 1), keys[j]};
#if defined(__GNUC__) || defined(__clang__)
        // The node's four cache lines on their way while the rest is done
        // (measured: 10 to 25 % less time per scattered ray from 262,144 spheres).
        if (node.count[j] == 0) {
            const char* line = reinterpret_cast<const char*>(nodes + node.child[j]);
            for (std::size_t offset = 0; offset < sizeof(Node); offset += 64) {
                __builtin_prefetch(line + offset);
            }
        }
#endif
    }
}

// The one traversal: the tree's nodes nearest first, under a Leaf that
// says what a leaf does.  Leaf::best() is the t beyond which nothing is
// wanted (it may only shrink); Leaf::visit(node, j) tests the spheres of the
// leaf in slot j of `node` (node.child[j] the first, node.count[j] of them,
// node.box its box) and returns true when nothing more is wanted.
template <class Setup, class Leaf>
GEOMETRY_TREE_INLINE void traverse(const TreeData& tree, const Setup& setup, Leaf& leaf) {
    Pending stack[stack_room];
    std::size_t top = 0;
    stack[top++] = Pending{0, 0, -std::numeric_limits<double>::infinity()};
    while (top > 0) {
        const Pending next = stack[--top];
        // Only strictly beyond the best: on equality a lower index may tie.
        if (next.key > leaf.best()) {
            continue;
        }
        if (next.leaf > 0) {
            if (leaf.visit(tree.nodes[next.node], next.leaf - 1)) {
                return;
            }
        } else {
            push_children(tree.nodes.data(), next.node, setup, leaf.best(), stack, top);
        }
    }
}

// One ray's nearest: the least (t, index) over the leaves met.
struct NearestLeaf {
    const TreeData& tree;
    const Ray& ray;
    float t_min, t_max;
    Nearest nearest;

    GEOMETRY_TREE_INLINE double best() const { return nearest.t; }
    GEOMETRY_TREE_INLINE bool visit(const Node& node, std::size_t j) {
        leaf_nearest(tree, ray, node.child[j], node.count[j], t_min, t_max, nearest);
        return false;
    }
};

// One ray's first hit of any sphere: done at the first.
struct AnyLeaf {
    const TreeData& tree;
    const Ray& ray;
    float t_min, t_max;
    bool found;

    GEOMETRY_TREE_INLINE double best() const { return double{t_max}; }
    GEOMETRY_TREE_INLINE bool visit(const Node& node, std::size_t j) {
        found = leaf_any(tree, ray, node.child[j], node.count[j], t_min, t_max);
        return found;
    }
};

// The benchmark's time split (tree/probes.cpp): the leaves reached with best
// fixed at a t known in advance (the answer's) and no sphere tested.
struct CountLeaf {
    double fixed;
    std::size_t leaves;

    GEOMETRY_TREE_INLINE double best() const { return fixed; }
    GEOMETRY_TREE_INLINE bool visit(const Node& /* node */, std::size_t /* j */) {
        ++leaves;
        return false;
    }
};

inline int closest_one(const TreeData& tree, const Ray& ray, float t_min, float t_max, Hit& hit,
                       std::size_t& index) {
    if (!detail::valid_ray(ray) || !detail::valid_interval(t_min, t_max)) {
        return 0;
    }
    NearestLeaf leaf{tree, ray, t_min, t_max,
                     Nearest{double{t_max}, 0, std::numeric_limits<std::uint32_t>::max(), false}};
    traverse(tree, ray_setup(ray, tree.scale, t_min), leaf);
    const Nearest& nearest = leaf.nearest;
    if (nearest.index == std::numeric_limits<std::uint32_t>::max()) {
        return 0;
    }
    // Step: the hit on the nearest sphere, formed as the loop forms it.
    const Sphere sphere = tree.sphere(nearest.k);
    hit = detail::sphere_hit(ray, detail::sphere_quadratic(ray, sphere), nearest.t, nearest.far_root);
    index = nearest.index;
    return 1;
}

inline int occluded_one(const TreeData& tree, const Ray& ray, float t_min, float t_max) {
    if (!detail::valid_ray(ray) || !detail::valid_interval(t_min, t_max)) {
        return 0;
    }
    AnyLeaf leaf{tree, ray, t_min, t_max, false};
    traverse(tree, ray_setup(ray, tree.scale, t_min), leaf);
    return leaf.found ? 1 : 0;
}

// The batches ray by ray: rays[i] over its interval as Bound reads it
// (spheres/interval.hpp).
template <class Bound>
inline void closest_each(const TreeData& tree, const Ray* rays, std::size_t n, Bound t_min, Bound t_max,
                         Hit* hits, std::size_t* index, int* found) {
    for (std::size_t i = 0; i < n; ++i) {
        found[i] = closest_one(tree, rays[i], t_min[i], t_max[i], hits[i], index[i]);
    }
}

template <class Bound>
inline void occluded_each(const TreeData& tree, const Ray* rays, std::size_t n, Bound t_min, Bound t_max,
                          int* found) {
    for (std::size_t i = 0; i < n; ++i) {
        found[i] = occluded_one(tree, rays[i], t_min[i], t_max[i]);
    }
}
