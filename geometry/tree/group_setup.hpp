#pragma once

#include <cmath>
#include <cstddef>

#include "geometry/tree/ray_setup.hpp"

// What the slab test needs of a group of rays that travel together, formed
// once per group, in double: bounds on the rays' 1/d_i and offsets such
// that the group's slab holds every ray's own padded slab, so that the
// group's test drops no box one of its rays would visit
// (docs/sphere-tree.md, "Groups of rays").
namespace geometry::tree {

// Rays travel together when, on every axis, their directions spread by at
// most this fraction of their greatest component, and their origins by at
// most this fraction of the greatest reach plus the scene's scale; beyond,
// the group's slabs hold too many boxes for the group to pay.
constexpr double group_spread = 0.125;

struct GroupSetup {
    double inv_lo[3], inv_hi[3];           // the least and the greatest of the rays' 1/d_i (one sign)
    double near_offset[3], far_offset[3];  // as RaySetup's, from the extreme origins and the widest sigma
    std::size_t near_row[3], far_row[3];   // the box rows of the near and far planes (Node::box)
    double t_min;                          // the least of the rays' t_min
};

// The group of rays lanes 0 to lanes - 1 of `rays` (rows: origin x, y, z,
// direction x, y, z), those with valid[i] != 0 only, over intervals from at
// least t_min.  False when they do not travel together: a direction
// component zero or of two signs on one axis (no finite inverses of one
// sign), or spreads wider than group_spread.
template <std::size_t L>
inline bool group_setup(const float (&rays)[6][L], const float (&valid)[L], std::size_t lanes, double t_min,
                        double scale, GroupSetup& g) {
    float o_lo[3] = {}, o_hi[3] = {}, d_lo[3] = {}, d_hi[3] = {};  // set from the first valid ray
    bool negative[3] = {false, false, false};
    bool any = false;
    // Step: the extremes of each component over the valid rays.
    for (std::size_t i = 0; i < lanes && i < L; ++i) {
        if (valid[i] == 0.0F) {
            continue;
        }
        for (std::size_t c = 0; c < 3; ++c) {
            const float o = rays[c][i];
            const float d = rays[3 + c][i];
            // A zero (either sign) has no finite inverse; two signs no bound of one sign.
            if (d == 0.0F || (any && std::signbit(d) != negative[c])) {
                return false;
            }
            if (!any) {
                negative[c] = std::signbit(d);
                o_lo[c] = o_hi[c] = o;
                d_lo[c] = d_hi[c] = d;
            } else {
                o_lo[c] = std::fmin(o_lo[c], o);
                o_hi[c] = std::fmax(o_hi[c], o);
                d_lo[c] = std::fmin(d_lo[c], d);
                d_hi[c] = std::fmax(d_hi[c], d);
            }
        }
        any = true;
    }
    if (!any) {
        return false;
    }
    // Step: sigma as ray_setup forms it, from the greatest reach: no less
    // than any ray's, since each step rounds monotonically.
    double reach = 0.0;
    double longest = 0.0;
    for (std::size_t c = 0; c < 3; ++c) {
        reach = std::fmax(reach, std::fmax(std::fabs(double{o_lo[c]}), std::fabs(double{o_hi[c]})));
        longest = std::fmax(longest, std::fmax(std::fabs(double{d_lo[c]}), std::fabs(double{d_hi[c]})));
    }
    for (std::size_t c = 0; c < 3; ++c) {
        if (double{d_hi[c]} - double{d_lo[c]} > group_spread * longest ||
            double{o_hi[c]} - double{o_lo[c]} > group_spread * (reach + scale)) {
            return false;
        }
    }
    const double sigma = pad_factor * (reach + scale);
    for (std::size_t c = 0; c < 3; ++c) {
        // Step: 1/d at the extremes bound every ray's 1/d: division rounds monotonically.
        const double at_lo = 1.0 / double{d_lo[c]};
        const double at_hi = 1.0 / double{d_hi[c]};
        g.inv_lo[c] = std::fmin(at_lo, at_hi);
        g.inv_hi[c] = std::fmax(at_lo, at_hi);
        // Step: a lower plane's offset from the greatest origin, an upper
        // plane's from the least, so that p - offset bounds every ray's
        // from the side that makes the slab wider, for either sign of d.
        const double below = double{o_hi[c]} + sigma;
        const double above = double{o_lo[c]} - sigma;
        g.near_row[c] = negative[c] ? 3 + c : c;
        g.far_row[c] = negative[c] ? c : 3 + c;
        g.near_offset[c] = negative[c] ? above : below;
        g.far_offset[c] = negative[c] ? below : above;
    }
    g.t_min = t_min;
    return true;
}

}  // namespace geometry::tree
