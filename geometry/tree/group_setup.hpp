#pragma once

#include <algorithm>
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

// The planes' offsets as RaySetup's, from the extreme origins and the widest sigma.
struct GroupSetup : SlabPlanes {
    double inv_lo[3], inv_hi[3];  // the least and the greatest of the rays' 1/d_i (one sign)
    double t_min;                 // the least of the rays' t_min
    // The same rounded to float, for the float test, set where `narrow`:
    // every ray of the group takes the float test alone (narrow_slabs_hold).
    bool narrow = false;
    float narrow_inv_lo[3] = {}, narrow_inv_hi[3] = {}, narrow_near_offset[3] = {}, narrow_far_offset[3] = {};
};

// The group of rays whose components lie in [o_lo, o_hi] and [d_lo, d_hi]
// (each the least and the greatest over the rays, per axis), over
// intervals from at least t_min.  False when they do not travel together:
// a direction component zero or of two signs on one axis (no finite
// inverses of one sign), or spreads wider than group_spread.
inline bool group_setup(const float (&o_lo)[3], const float (&o_hi)[3], const float (&d_lo)[3],
                        const float (&d_hi)[3], double t_min, double scale, GroupSetup& g) {
    // Step: one sign per axis, and how far the rays spread.
    double reach = 0.0;
    double longest = 0.0;
    for (std::size_t c = 0; c < 3; ++c) {
        // Both extremes above zero or both below: every component has that sign, none is +-0.
        if (!(d_lo[c] > 0.0F || d_hi[c] < 0.0F)) {
            return false;
        }
        reach = std::max(reach, std::max(std::fabs(double{o_lo[c]}), std::fabs(double{o_hi[c]})));
        longest = std::max(longest, std::max(std::fabs(double{d_lo[c]}), std::fabs(double{d_hi[c]})));
    }
    for (std::size_t c = 0; c < 3; ++c) {
        if (double{d_hi[c]} - double{d_lo[c]} > group_spread * longest ||
            double{o_hi[c]} - double{o_lo[c]} > group_spread * (reach + scale)) {
            return false;
        }
    }
    // Step: sigma as ray_setup forms it, from the greatest reach: no less
    // than any ray's, since each step rounds monotonically.
    const double sigma = pad_factor * (reach + scale);
    for (std::size_t c = 0; c < 3; ++c) {
        // Step: 1/d at the extremes bound every ray's 1/d: division rounds monotonically.
        const double at_lo = 1.0 / double{d_lo[c]};
        const double at_hi = 1.0 / double{d_hi[c]};
        g.inv_lo[c] = std::min(at_lo, at_hi);
        g.inv_hi[c] = std::max(at_lo, at_hi);
        // Step: a lower plane's offset from the greatest origin, an upper
        // plane's from the least, so that p - offset bounds every ray's
        // from the side that makes the slab wider, for either sign of d.
        g.set(c, d_hi[c] < 0.0F, double{o_hi[c]} + sigma, double{o_lo[c]} - sigma);
    }
    g.t_min = t_min;
    // Step: the float terms, rounded from the double ones (monotonically:
    // they bound each ray's float terms as the double ones bound its double
    // terms), where every ray's reach and components lie where the float
    // test's bounds hold: a reach between the scene's scale and the group's,
    // components between the extremes of one sign.
    g.narrow = scale >= narrow_least && narrow_slabs_hold(reach + scale, d_lo) &&
               narrow_slabs_hold(reach + scale, d_hi);
    if (g.narrow) {
        for (std::size_t c = 0; c < 3; ++c) {
            g.narrow_inv_lo[c] = static_cast<float>(g.inv_lo[c]);
            g.narrow_inv_hi[c] = static_cast<float>(g.inv_hi[c]);
            g.narrow_near_offset[c] = static_cast<float>(g.near_offset[c]);
            g.narrow_far_offset[c] = static_cast<float>(g.far_offset[c]);
        }
    }
    return true;
}

}  // namespace geometry::tree
