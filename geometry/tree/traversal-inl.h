// The traversal of a SphereTree, for one ray and for many.  Included inside a
// namespace, once per Highway target (tree_targets.cpp) or once for the plain
// build (tree_loops.cpp), after that namespace defines
//   node_slabs(node, setup, best, keys): for each child slot j, bit j of
//     the result set where the ray may meet a sphere of the child at a t no
//     greater than best, and keys[j] a lower bound of every such t (-inf for
//     a box that holds the origin);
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

// A child waiting on the stack: an inner node (count 0) or a leaf.
struct Pending {
    std::uint32_t child;
    std::uint32_t count;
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
inline void push_children(const Node* nodes, const Node& node, const RaySetup& setup, double best,
                          Pending* stack, std::size_t& top) {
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
        stack[at] = Pending{node.child[j], node.count[j], keys[j]};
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

inline int closest_one(const TreeData& tree, const Ray& ray, float t_min, float t_max, Hit& hit,
                       std::size_t& index) {
    if (!detail::valid_ray(ray) || !detail::valid_interval(t_min, t_max)) {
        return 0;
    }
    const RaySetup setup = ray_setup(ray, tree.scale, t_min);
    Nearest nearest{double{t_max}, 0, std::numeric_limits<std::uint32_t>::max(), false};
    Pending stack[stack_room];
    std::size_t top = 0;
    stack[top++] = Pending{0, 0, -std::numeric_limits<double>::infinity()};
    while (top > 0) {
        const Pending next = stack[--top];
        // Only strictly beyond the best: on equality a lower index may tie.
        if (next.key > nearest.t) {
            continue;
        }
        if (next.count > 0) {
            leaf_nearest(tree, ray, next.child, next.count, t_min, t_max, nearest);
        } else {
            push_children(tree.nodes.data(), tree.nodes[next.child], setup, nearest.t, stack, top);
        }
    }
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
    const RaySetup setup = ray_setup(ray, tree.scale, t_min);
    Pending stack[stack_room];
    std::size_t top = 0;
    stack[top++] = Pending{0, 0, -std::numeric_limits<double>::infinity()};
    while (top > 0) {
        const Pending next = stack[--top];
        if (next.count > 0) {
            if (leaf_any(tree, ray, next.child, next.count, t_min, t_max)) {
                return 1;
            }
        } else {
            push_children(tree.nodes.data(), tree.nodes[next.child], setup, double{t_max}, stack, top);
        }
    }
    return 0;
}

// The batches: rays[i] over its interval as Bound reads it
// (spheres/interval.hpp), ray after ray.
template <class Bound>
inline void closest_many(const TreeData& tree, const Ray* rays, std::size_t n, Bound t_min, Bound t_max,
                         Hit* hits, std::size_t* index, int* found) {
    for (std::size_t i = 0; i < n; ++i) {
        found[i] = closest_one(tree, rays[i], t_min[i], t_max[i], hits[i], index[i]);
    }
}

template <class Bound>
inline void occluded_many(const TreeData& tree, const Ray* rays, std::size_t n, Bound t_min, Bound t_max,
                          int* found) {
    for (std::size_t i = 0; i < n; ++i) {
        found[i] = occluded_one(tree, rays[i], t_min[i], t_max[i]);
    }
}

// The benchmark's floor: the traversal of closest_one with best fixed at a
// t known in advance (the answer's) and no sphere tested; returns how many
// leaves it reaches.
inline std::size_t leaves_reached(const TreeData& tree, const Ray& ray, float t_min, double best) {
    if (!detail::valid_ray(ray)) {
        return 0;
    }
    const RaySetup setup = ray_setup(ray, tree.scale, t_min);
    Pending stack[stack_room];
    std::size_t top = 0;
    std::size_t leaves = 0;
    stack[top++] = Pending{0, 0, -std::numeric_limits<double>::infinity()};
    while (top > 0) {
        const Pending next = stack[--top];
        if (next.key > best) {
            continue;
        }
        if (next.count > 0) {
            ++leaves;
        } else {
            push_children(tree.nodes.data(), tree.nodes[next.child], setup, best, stack, top);
        }
    }
    return leaves;
}

inline std::size_t leaves_reached_many(const TreeData& tree, const Ray* rays, std::size_t n, float t_min,
                                       const double* best) {
    std::size_t leaves = 0;
    for (std::size_t i = 0; i < n; ++i) {
        leaves += leaves_reached(tree, rays[i], t_min, best[i]);
    }
    return leaves;
}
