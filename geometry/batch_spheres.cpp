// closest_hit for many rays in SIMD lanes, one ray per lane of double,
// compiled once for each Highway target and chosen at run time.  Each lane
// follows the one-ray steps of sphere.hpp with the same names and in the same
// order: every operation there is one IEEE double operation here, so each
// lane gives the one-ray result's bits.  The rays are moved into lanes and the
// hits out of them one record at a time: a ray is tested against every sphere,
// so the arithmetic, not the shuffling, is what takes the time.

#include <cstddef>
#include <cstdint>

#include "geometry/geometry.hpp"
#include "geometry/numeric.hpp"
#include "geometry/sphere.hpp"

// Re-includes this file once per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "geometry/batch_spheres.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace geometry::sphere_lanes::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DD = hn::ScalableTag<double>;
using VD = hn::Vec<DD>;
using MD = hn::Mask<DD>;

// Room for one vector of rays on any target (SVE's lanes are known at run time).
constexpr std::size_t max_lanes = HWY_MAX_BYTES / sizeof(double);

// (x + y) + z: sums run left to right.
HWY_INLINE VD sum3(VD x, VD y, VD z) { return hn::Add(hn::Add(x, y), z); }

// One vector of rays against every sphere: which lanes found one, and for
// those the double t, the sphere's index, whether t is its far root and the
// origin's offset from its centre.  The lanes' inputs and outputs are in
// memory, one array per component.
HWY_INLINE void closest_vector(const double (&ray)[6][max_lanes], const double* valid_ray, const Sphere* spheres,
                               std::size_t m, double t_min, double t_max, double (&out)[8][max_lanes]) {
    const DD dd;
    const VD ox = hn::Load(dd, ray[0]), oy = hn::Load(dd, ray[1]), oz = hn::Load(dd, ray[2]);
    const VD dx = hn::Load(dd, ray[3]), dy = hn::Load(dd, ray[4]), dz = hn::Load(dd, ray[5]);
    const MD valid = hn::Gt(hn::Load(dd, valid_ray), hn::Zero(dd));
    const VD lower = hn::Set(dd, t_min);
    VD nearest = hn::Set(dd, t_max);
    VD best = hn::Set(dd, -1.0);  // the sphere's index, exact in double
    VD best_far = hn::Zero(dd);
    VD best_fx = hn::Zero(dd), best_fy = hn::Zero(dd), best_fz = hn::Zero(dd);
    // Step: coefficients, a: the same for every sphere.
    const VD a = sum3(hn::Mul(dx, dx), hn::Mul(dy, dy), hn::Mul(dz, dz));
    for (std::size_t j = 0; j < m; ++j) {
        const Sphere& sphere = spheres[j];
        if (!detail::valid_sphere(sphere)) {
            continue;
        }
        const VD r2 = hn::Set(dd, double{sphere.radius} * sphere.radius);  // exact
        // Step: offset of the origin from the centre.
        const VD fx = hn::Sub(ox, hn::Set(dd, double{sphere.center.x}));
        const VD fy = hn::Sub(oy, hn::Set(dd, double{sphere.center.y}));
        const VD fz = hn::Sub(oz, hn::Set(dd, double{sphere.center.z}));
        // Step: coefficients.
        const VD b = hn::Neg(sum3(hn::Mul(fx, dx), hn::Mul(fy, dy), hn::Mul(fz, dz)));
        // Step: discriminant as a*r^2 - |f x d|^2 (Lagrange's identity).
        const VD xx = hn::Sub(hn::Mul(fy, dz), hn::Mul(fz, dy));
        const VD xy = hn::Sub(hn::Mul(fz, dx), hn::Mul(fx, dz));
        const VD xz = hn::Sub(hn::Mul(fx, dy), hn::Mul(fy, dx));
        const VD disc = hn::Sub(hn::Mul(a, r2), sum3(hn::Mul(xx, xx), hn::Mul(xy, xy), hn::Mul(xz, xz)));
        const MD real = hn::And(valid, hn::Ge(disc, hn::Zero(dd)));  // not negative, not NaN
        if (hn::AllFalse(dd, real)) {
            continue;
        }
        const VD c = hn::Sub(sum3(hn::Mul(fx, fx), hn::Mul(fy, fy), hn::Mul(fz, fz)), r2);
        // Step: the stable root pair; q_root has the sign of b, so it never cancels.
        const VD s = hn::Sqrt(disc);
        const VD q_root = hn::Add(b, hn::CopySign(s, b));
        const VD t1 = hn::Div(q_root, a);
        const VD t2 = hn::IfThenElse(hn::Eq(q_root, hn::Zero(dd)), t1, hn::Div(c, q_root));
        const MD ordered = hn::Lt(t1, t2);
        const VD near = hn::IfThenElse(ordered, t1, t2);
        const VD far = hn::IfThenElse(ordered, t2, t1);
        // Step: the first root inside the open interval, which closes behind
        // each sphere found.
        const MD near_in = hn::And(real, hn::And(hn::Lt(lower, near), hn::Lt(near, nearest)));
        const MD far_in = hn::AndNot(near_in, hn::And(real, hn::And(hn::Lt(lower, far), hn::Lt(far, nearest))));
        const MD found = hn::Or(near_in, far_in);
        nearest = hn::IfThenElse(near_in, near, hn::IfThenElse(far_in, far, nearest));
        best = hn::IfThenElse(found, hn::Set(dd, static_cast<double>(j)), best);
        best_far = hn::IfThenElse(found, hn::IfThenElseZero(far_in, hn::Set(dd, 1.0)), best_far);
        best_fx = hn::IfThenElse(found, fx, best_fx);
        best_fy = hn::IfThenElse(found, fy, best_fy);
        best_fz = hn::IfThenElse(found, fz, best_fz);
    }
    hn::Store(best, dd, out[0]);
    if (hn::AllFalse(dd, hn::Ge(best, hn::Zero(dd)))) {
        return;
    }
    const VD t = nearest;
    hn::Store(t, dd, out[1]);
    // Step: point, o + t*d, rounded once per component (when written).
    hn::Store(hn::Add(ox, hn::Mul(t, dx)), dd, out[2]);
    hn::Store(hn::Add(oy, hn::Mul(t, dy)), dd, out[3]);
    hn::Store(hn::Add(oz, hn::Mul(t, dz)), dd, out[4]);
    // Step: normal, the point's offset from the centre made unit.
    const VD nx = hn::Add(best_fx, hn::Mul(t, dx));
    const VD ny = hn::Add(best_fy, hn::Mul(t, dy));
    const VD nz = hn::Add(best_fz, hn::Mul(t, dz));
    const VD length = hn::Sqrt(sum3(hn::Mul(nx, nx), hn::Mul(ny, ny), hn::Mul(nz, nz)));
    // A sphere below the resolution of its offset in double: the limit normal.
    const MD on_centre = hn::Not(hn::Gt(length, hn::Zero(dd)));
    const VD root_a = hn::Sqrt(a);
    const VD limit = hn::IfThenElse(hn::Gt(best_far, hn::Zero(dd)), root_a, hn::Neg(root_a));
    const VD scale = hn::IfThenElse(on_centre, limit, length);
    hn::Store(hn::Div(hn::IfThenElse(on_centre, dx, nx), scale), dd, out[5]);
    hn::Store(hn::Div(hn::IfThenElse(on_centre, dy, ny), scale), dd, out[6]);
    hn::Store(hn::Div(hn::IfThenElse(on_centre, dz, nz), scale), dd, out[7]);
}

void closest_hit_batch(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min,
                       float t_max, Hit* hits, std::size_t* index, int* found) {
    if (!detail::valid_interval(t_min, t_max)) {
        for (std::size_t i = 0; i < n; ++i) {
            found[i] = 0;
        }
        return;
    }
    const std::size_t lanes = hn::Lanes(DD());
    HWY_ALIGN double ray[6][max_lanes];
    HWY_ALIGN double valid[max_lanes];
    HWY_ALIGN double out[8][max_lanes] = {};  // rows 1-7 are read only where row 0 found a sphere
    for (std::size_t first = 0; first < n; first += lanes) {
        const std::size_t count = n - first < lanes ? n - first : lanes;
        // Step: the rays into lanes; spare lanes hold invalid zero rays.
        for (std::size_t i = 0; i < lanes; ++i) {
            const Ray r = i < count ? rays[first + i] : Ray{};
            const float components[6] = {r.origin.x,    r.origin.y,    r.origin.z,
                                         r.direction.x, r.direction.y, r.direction.z};
            for (std::size_t k = 0; k < 6; ++k) {
                ray[k][i] = components[k];
            }
            valid[i] = detail::valid_ray(r) ? 1.0 : 0.0;
        }
        closest_vector(ray, valid, spheres, m, t_min, t_max, out);
        // Step: the hits out of lanes, each value rounded to float once.
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t k = first + i;
            found[k] = out[0][i] >= 0.0 ? 1 : 0;
            if (found[k] == 1) {
                using detail::to_single;
                hits[k] = Hit{to_single(out[1][i]),
                              {to_single(out[2][i]), to_single(out[3][i]), to_single(out[4][i])},
                              {to_single(out[5][i]), to_single(out[6][i]), to_single(out[7][i])}};
                index[k] = static_cast<std::size_t>(out[0][i]);
            }
        }
    }
}

}  // namespace geometry::sphere_lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace geometry {

namespace sphere_lanes {

HWY_EXPORT(closest_hit_batch);

void dispatch(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min, float t_max,
              Hit* hits, std::size_t* index, int* found) {
    HWY_DYNAMIC_DISPATCH(closest_hit_batch)(rays, n, spheres, m, t_min, t_max, hits, index, found);
}

}  // namespace sphere_lanes

void closest_hit(const Ray* rays, std::size_t n, const Sphere* spheres, std::size_t m, float t_min, float t_max,
                 Hit* hits, std::size_t* index, int* found) {
    sphere_lanes::dispatch(rays, n, spheres, m, t_min, t_max, hits, index, found);
}

}  // namespace geometry
#endif  // HWY_ONCE
