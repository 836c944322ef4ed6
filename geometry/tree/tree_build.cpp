// The tree's shape by binned SAH and its boxes by refitting.  The shape is
// chosen on approximate float boxes (centre +- radius): it only decides how
// fast the traversal is.  The boxes the traversal reads come from refit,
// rounded outward (box.hpp), for every shape.  No recursion: ranges wait on
// an explicit list, and a path never gets deeper than deepest_tree.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geometry/geometry.hpp"
#include "geometry/spheres/sphere_quadratic.hpp"
#include "geometry/spheres/validity.hpp"
#include "geometry/tree/box.hpp"
#include "geometry/tree/tree_data.hpp"

namespace geometry::tree {

namespace {

// One sphere while the shape is built.
struct Item {
    float c[3];
    float r;
    std::uint32_t index;
};

constexpr std::size_t bins = 16;

// A range of items still to split, at a depth of binary splits.
struct Range {
    std::size_t begin, end, depth;
    std::size_t size() const { return end - begin; }
};

struct Bounds {
    float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    float hi[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity()};
    void grow_point(const float* p) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    void grow_item(const Item& it) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], it.c[i] - it.r);
            hi[i] = std::max(hi[i], it.c[i] + it.r);
        }
    }
    void grow(const Bounds& b) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], b.lo[i]);
            hi[i] = std::max(hi[i], b.hi[i]);
        }
    }
    // Half the surface area, in double (0 for an empty box).
    double half_area() const {
        if (!(lo[0] <= hi[0])) {
            return 0.0;
        }
        const double x = double{hi[0]} - lo[0], y = double{hi[1]} - lo[1], z = double{hi[2]} - lo[2];
        return x * y + y * z + z * x;
    }
};

// Splits [begin, end) of the valid items in two nonempty parts and returns
// where the second starts: the SAH plane among `bins` on the axis where the
// centres spread most, or, where that cannot split (all centres at one
// point, a spread below float resolution) or the path is already deep, the
// middle of the range by centre on that axis.
std::size_t split_valid(std::vector<Item>& items, const Range& range) {
    Bounds centres;
    for (std::size_t k = range.begin; k < range.end; ++k) {
        centres.grow_point(items[k].c);
    }
    int axis = 0;
    float extent = -1.0F;
    for (int i = 0; i < 3; ++i) {
        const float e = centres.hi[i] - centres.lo[i];
        if (e > extent) {
            extent = e;
            axis = i;
        }
    }
    const std::size_t middle = range.begin + range.size() / 2;
    const auto halve = [&] {
        std::nth_element(items.begin() + static_cast<std::ptrdiff_t>(range.begin),
                         items.begin() + static_cast<std::ptrdiff_t>(middle),
                         items.begin() + static_cast<std::ptrdiff_t>(range.end),
                         [axis](const Item& a, const Item& b) { return a.c[axis] < b.c[axis]; });
        return middle;
    };
    // Guard: a zero or non-finite spread gives no bins to choose between.
    if (!(extent > 0.0F) || !std::isfinite(extent) || range.depth >= deepest_sah) {
        return halve();
    }
    // Step: counts and boxes per bin.
    const double low = centres.lo[axis];
    const double scale = static_cast<double>(bins) * (1.0 - 0x1p-20) / static_cast<double>(extent);
    const auto bin_of = [&](const Item& it) {
        const auto b = static_cast<std::size_t>((double{it.c[axis]} - low) * scale);
        return b < bins ? b : bins - 1;
    };
    Bounds box[bins];
    std::size_t count[bins] = {};
    for (std::size_t k = range.begin; k < range.end; ++k) {
        const std::size_t b = bin_of(items[k]);
        box[b].grow_item(items[k]);
        ++count[b];
    }
    // Step: the plane with the least count * area on both sides.
    double right_cost[bins] = {};
    Bounds right;
    std::size_t right_count = 0;
    for (std::size_t b = bins - 1; b > 0; --b) {
        right.grow(box[b]);
        right_count += count[b];
        right_cost[b] = static_cast<double>(right_count) * right.half_area();
    }
    Bounds left;
    std::size_t left_count = 0;
    double best = std::numeric_limits<double>::infinity();
    std::size_t plane = 0;
    for (std::size_t b = 1; b < bins; ++b) {
        left.grow(box[b - 1]);
        left_count += count[b - 1];
        const double cost = static_cast<double>(left_count) * left.half_area() + right_cost[b];
        if (left_count > 0 && left_count < range.size() && cost < best) {
            best = cost;
            plane = b;
        }
    }
    if (plane == 0) {
        return halve();
    }
    // Step: the two sides, in place, with no branch on the side (as likely
    // one way as the other, so a branch would mispredict half the time):
    // items[begin, cut) are left of the plane, items[cut, k) right of it.
    std::size_t cut = range.begin;
    for (std::size_t k = range.begin; k < range.end; ++k) {
        const Item it = items[k];
        items[k] = items[cut];
        items[cut] = it;
        cut += static_cast<std::size_t>(bin_of(it) < plane);
    }
    return cut;
}

}  // namespace

void build(const Sphere* spheres, std::size_t m, TreeData& tree) {
    // Step: the spheres the loop can hit first, the others after `valid`
    // (they go to leaves of their own, with empty boxes until an update
    // makes them valid).
    std::vector<Item> items(m);
    std::size_t valid = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const Sphere& s = spheres[i];
        if (detail::valid_sphere(s)) {
            items[valid++] =
                Item{{s.center.x, s.center.y, s.center.z}, s.radius, static_cast<std::uint32_t>(i)};
        }
    }
    for (std::size_t i = 0, k = valid; i < m; ++i) {
        const Sphere& s = spheres[i];
        if (!detail::valid_sphere(s)) {
            items[k++] = Item{{0.0F, 0.0F, 0.0F}, 0.0F, static_cast<std::uint32_t>(i)};
        }
    }
    // Two ranges: one side of `valid` each; an invalid range is cut in halves.
    const auto split = [&](const Range& range) {
        if (range.begin < valid && valid < range.end) {
            return valid;
        }
        if (range.begin >= valid) {
            return range.begin + range.size() / 2;
        }
        return split_valid(items, range);
    };

    // Step: nodes, widest first: a node's children are its range split in
    // two, then the largest child split again, until tree_width children or
    // every child fits a leaf.
    tree.nodes.assign(1, Node{});
    tree.depth = 1;
    struct Job {
        Range range;
        std::uint32_t node;
        std::size_t node_depth;
    };
    std::vector<Job> jobs{{Range{0, m, 0}, 0, 1}};
    while (!jobs.empty()) {
        const Job job = jobs.back();
        jobs.pop_back();
        Range children[tree_width];
        std::size_t n = 1;
        children[0] = job.range;
        while (n < tree_width) {
            std::size_t widest = n;
            for (std::size_t j = 0; j < n; ++j) {
                if (children[j].size() > leaf_most &&
                    (widest == n || children[j].size() > children[widest].size())) {
                    widest = j;
                }
            }
            if (widest == n) {
                break;
            }
            const Range whole = children[widest];
            const std::size_t cut = split(whole);
            children[widest] = Range{whole.begin, cut, whole.depth + 1};
            children[n++] = Range{cut, whole.end, whole.depth + 1};
        }
        for (std::size_t j = 0; j < tree_width; ++j) {
            Node& node = tree.nodes[job.node];
            if (j >= n || children[j].size() == 0) {
                node.child[j] = no_child;
                node.count[j] = 0;
            } else if (children[j].size() <= leaf_most) {
                node.child[j] = static_cast<std::uint32_t>(children[j].begin);
                node.count[j] = static_cast<std::uint32_t>(children[j].size());
            } else {
                const auto index = static_cast<std::uint32_t>(tree.nodes.size());
                node.child[j] = index;
                node.count[j] = 0;
                tree.nodes.push_back(Node{});
                jobs.push_back(Job{children[j], index, job.node_depth + 1});
                tree.depth = std::max(tree.depth, job.node_depth + 1);
            }
        }
    }

    // Guard: the traversal's fixed stack holds paths of deepest_tree + 1 nodes.
    if (tree.depth > deepest_tree + 1) {
        throw std::logic_error("SphereTree: a path deeper than the traversal's stack");
    }
    // Step: tree order, then the boxes.
    tree.nodes.shrink_to_fit();
    tree.m = m;
    tree.order.resize(m);
    for (std::size_t k = 0; k < m; ++k) {
        tree.order[k] = items[k].index;
    }
    for (std::vector<float>* row : {&tree.cx, &tree.cy, &tree.cz, &tree.r}) {
        row->assign(m + leaf_pad, 0.0F);
    }
    refit(spheres, tree);
}

void refit(const Sphere* spheres, TreeData& tree) {
    // Step: the spheres copied in tree order, and the scale of the padding.
    double scale = 0.0;
    for (std::size_t k = 0; k < tree.m; ++k) {
        const Sphere& s = spheres[tree.order[k]];
        tree.cx[k] = s.center.x;
        tree.cy[k] = s.center.y;
        tree.cz[k] = s.center.z;
        tree.r[k] = s.radius;
        if (detail::valid_sphere(s)) {
            const double reach =
                std::max(std::fabs(double{s.center.x}),
                         std::max(std::fabs(double{s.center.y}), std::fabs(double{s.center.z}))) +
                double{s.radius};  // exact
            scale = std::max(scale, reach);
        }
    }
    tree.scale = scale;
    // Step: boxes from the leaves up; children come after their parent.
    for (std::size_t n = tree.nodes.size(); n-- > 0;) {
        Node& node = tree.nodes[n];
        for (std::size_t j = 0; j < tree_width; ++j) {
            Box b = empty_box();
            if (node.child[j] == no_child) {
                // an unused slot: empty
            } else if (node.count[j] > 0) {
                for (std::size_t k = node.child[j]; k < node.child[j] + node.count[j]; ++k) {
                    grow(b, sphere_box(tree.sphere(k)));
                }
            } else {
                const Node& child = tree.nodes[node.child[j]];
                for (std::size_t i = 0; i < tree_width; ++i) {
                    for (int a = 0; a < 3; ++a) {
                        b.lo[a] = std::min(b.lo[a], child.box[a][i]);
                        b.hi[a] = std::max(b.hi[a], child.box[3 + a][i]);
                    }
                }
            }
            for (int a = 0; a < 3; ++a) {
                node.box[a][j] = b.lo[a];
                node.box[3 + a][j] = b.hi[a];
            }
        }
    }
}

}  // namespace geometry::tree
