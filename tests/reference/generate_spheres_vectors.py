#!/usr/bin/env python3
"""Independent reference for the routines on spheres anywhere, and the
generator of tests/data/spheres_vectors.txt.

The rule: every quantity is evaluated in IEEE double (Python's float) from the
float inputs, in a fixed order, and each output is rounded to single once.
Like generate_unit_sphere_vectors.py, this shares no code with the C++ library; it takes
its square roots from sqrt_f64, which checks them with exact arithmetic.

Usage: generate_spheres_vectors.py [OUTPUT]   (default: tests/data/spheres_vectors.txt)

Lines, with singles as hexadecimal bit patterns:

  i ox oy oz dx dy dz cx cy cz r t_min t_max | hit t px py pz nx ny nz | qx qy qz ex ey ez
      intersect_sphere: 1 and the hit, or 0 and seven '-'; then reflect_at of
      that hit (six '-' when there is none).
  scene cx cy cz r [cx cy cz r ...]
      the spheres of the closest lines that follow.
  c ox oy oz dx dy dz t_min t_max | hit index t px py pz nx ny nz
      closest_hit over the current scene: 1, the sphere's index in decimal and
      the hit, or 0 and eight '-'.
"""

import math
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generate_unit_sphere_vectors import (  # noqa: E402
    FLT_MAX, INF, NAN, bits, div, f32, from_bits, mirrored, perpendicular, sqrt_f64, unit)

# Step: the routines, written from the rule.
INSIDE_MARGIN = 2.0**-42  # (d.n)^2 against |d|^2: steeper than 2^-21 rad
NUDGE_SCALE = 2.0**-21


def finite(values):
    return all(math.isfinite(v) for v in values)


def valid_ray(o, d):
    return finite(o + d) and any(x != 0 for x in d)


def valid_sphere(c, r):
    return finite(c) and r > 0 and math.isfinite(r)


def quadratic(o, d, c, r):
    r2 = r * r
    f = [o[i] - c[i] for i in range(3)]
    a = (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]
    b = -((f[0] * d[0] + f[1] * d[1]) + f[2] * d[2])
    cc = ((f[0] * f[0] + f[1] * f[1]) + f[2] * f[2]) - r2
    x = [f[1] * d[2] - f[2] * d[1], f[2] * d[0] - f[0] * d[2], f[0] * d[1] - f[1] * d[0]]
    disc = a * r2 - ((x[0] * x[0] + x[1] * x[1]) + x[2] * x[2])
    return f, a, b, cc, disc


def root_in(q, t_min, t_max):
    """(t, far) of the first root with t_min < t < t_max, or None."""
    _, a, b, cc, disc = q
    if not disc >= 0:
        return None
    s = sqrt_f64(disc)
    q_root = b + math.copysign(s, b)
    t1 = div(q_root, a)
    t2 = t1 if q_root == 0 else div(cc, q_root)
    near, far = (t1, t2) if t1 < t2 else (t2, t1)
    if t_min < near < t_max:
        return near, False
    if t_min < far < t_max:
        return far, True
    return None


def sphere_hit(o, d, q, t, far):
    f, a = q[0], q[1]
    p = [f32(o[i] + t * d[i]) for i in range(3)]
    n = [f[i] + t * d[i] for i in range(3)]
    length = sqrt_f64((n[0] * n[0] + n[1] * n[1]) + n[2] * n[2])
    if length > 0:
        normal = [f32(n[i] / length) for i in range(3)]
    else:
        length = sqrt_f64(a) if far else -sqrt_f64(a)
        normal = [f32(d[i] / length) for i in range(3)]
    return [f32(t)] + p + normal


def intersect_sphere(o, d, c, r, t_min, t_max):
    if not (valid_ray(o, d) and valid_sphere(c, r) and t_min < t_max):
        return None
    q = quadratic(o, d, c, r)
    found = root_in(q, t_min, t_max)
    return None if found is None else sphere_hit(o, d, q, *found)


def closest_hit(o, d, spheres, t_min, t_max):
    if not (valid_ray(o, d) and t_min < t_max):
        return None
    nearest, best, best_far = t_max, None, False
    for i, (c, r) in enumerate(spheres):
        if not valid_sphere(c, r):
            continue
        found = root_in(quadratic(o, d, c, r), t_min, nearest)
        if found is not None:
            (nearest, best_far), best = found, i
    if best is None:
        return None
    c, r = spheres[best]
    return best, sphere_hit(o, d, quadratic(o, d, c, r), nearest, best_far)


def reflect_at(d, hit):
    p, n = hit[1:4], hit[4:7]
    k = (d[0] * n[0] + d[1] * n[1]) + d[2] * n[2]
    dd = (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]
    from_inside = k > 0 and k * k > INSIDE_MARGIN * dd
    scale = max(abs(x) for x in p) if finite(p) else NAN
    nudge = (-NUDGE_SCALE if from_inside else NUDGE_SCALE) * scale
    origin = [f32(p[i] + nudge * n[i]) for i in range(3)]
    return origin + mirrored(d, n)


# Step: the rays and spheres.
def f32s(v):
    return [f32(x) for x in v]


def random_sphere(rng, spread=10.0):
    c = [rng.uniform(-spread, spread) for _ in range(3)]
    return f32s(c), f32(rng.uniform(0.1, 3.0))


def camera_ray(rng, c, r, spread=1.3):
    """A ray from a few radii away, aimed near the sphere."""
    eye = [c[i] + x * r * rng.uniform(2, 20) for i, x in enumerate(unit(rng))]
    aim = [c[i] + x * r * rng.uniform(0, spread) for i, x in enumerate(unit(rng))]
    return f32s(eye), f32s([aim[i] - eye[i] for i in range(3)])


def grazing_ray(rng, c, r):
    u = unit(rng)
    p = perpendicular(rng, u)
    miss = 1.0 + rng.choice([1, -1]) * 10.0 ** rng.uniform(-8, -2)
    far = rng.uniform(1.5, 30) * rng.choice([1, 1, 1, -1])
    o = [c[i] + r * (p[i] * miss - u[i] * far) for i in range(3)]
    length = rng.uniform(0.1, 3)
    return f32s(o), f32s([x * length for x in u])


def inside_ray(rng, c, r):
    o = [c[i] + x * r * rng.uniform(0, 0.999) for i, x in enumerate(unit(rng))]
    return f32s(o), f32s(unit(rng))


def far_sphere(rng):
    # Small spheres 10^2 to 10^6 away from the origin, or huge and tiny ones.
    roll = rng.random()
    if roll < 0.5:
        c = [x * 10.0 ** rng.uniform(2, 6) for x in unit(rng)]
        r = 10.0 ** rng.uniform(-2, 1)
    elif roll < 0.75:
        c = [x * 10.0 ** rng.uniform(0, 4) for x in unit(rng)]
        r = 10.0 ** rng.uniform(3, 30)
    else:
        c = [x * 10.0 ** rng.uniform(-30, 0) for x in unit(rng)]
        r = 10.0 ** rng.uniform(-30, -1)
    return f32s(c), f32(r)


def interval(rng, o, d, c, r):
    roll = rng.random()
    if roll < 0.5:
        return 0.0, INF
    if roll < 0.65:
        return -INF, INF
    # Cut near a root: the interval may end just before or after the hit.
    q = quadratic(o, d, c, r)
    found = root_in(q, -INF, INF)
    t = found[0] if found else 1.0
    edge = f32(t * (1.0 + rng.choice([-1, 1]) * 10.0 ** rng.uniform(-8, -1)))
    if rng.random() < 0.5:
        return 0.0, edge
    return edge, INF


SPECIALS = [f32(x) for x in [0.0, -0.0, INF, -INF, NAN, FLT_MAX, -FLT_MAX, from_bits(1), 1.0e19, 1.0e-20]]


def sphere_case(rng):
    roll = rng.random()
    c, r = far_sphere(rng) if roll < 0.3 else random_sphere(rng)
    kind = rng.random()
    if kind < 0.45:
        o, d = camera_ray(rng, c, r)
    elif kind < 0.7:
        o, d = grazing_ray(rng, c, r)
    elif kind < 0.9:
        o, d = inside_ray(rng, c, r)
    else:
        o, d = camera_ray(rng, c, r, spread=5.0)
    t_min, t_max = interval(rng, o, d, c, r)
    if rng.random() < 0.08:
        values = o + d + c + [r, t_min, t_max]
        for _ in range(rng.randint(1, 2)):
            values[rng.randrange(12)] = rng.choice(SPECIALS)
        o, d, c, r, t_min, t_max = values[:3], values[3:6], values[6:9], values[9], values[10], values[11]
    return o, d, c, r, f32(t_min), f32(t_max)


FIXED = [
    # ray, sphere, interval
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 1.0, 0.0, INF),
    ([0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 0.0], 1.0, 0.0, INF),
    ([0.0, 1.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 1.0, 0.0, INF),  # tangent
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 1.0, 0.0, 4.0),  # cut at the hit
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 1.0, 4.0, INF),  # the far root
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 1.0, 1.0, 1.0),  # empty interval
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 1.0, -INF, INF),
    ([0.0, 0.0, 5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 1.0, -INF, 0.0),  # behind
    ([0.0, 0.0, -5.0], [0.0, 0.0, 0.0], [0.0, 0.0, 0.0], 1.0, 0.0, INF),  # zero direction
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 0.0, 0.0, INF),  # radius 0
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], -1.0, 0.0, INF),
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], INF, 0.0, INF),
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], NAN, 0.0, INF),
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 1.0, NAN, INF),
    ([0.0, 0.0, -1.0e30], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 1.0e-10, 0.0, INF),  # below double's resolution
    ([0.0, 0.0, 1.0e30], [0.0, 0.0, 1.0], [0.0, 0.0, 0.0], 1.0e-10, -INF, INF),
    ([0.0, 0.0, -5.0], [0.0, 0.0, from_bits(1)], [0.0, 0.0, 0.0], 1.0, 0.0, INF),  # t rounds to infinity
    ([0.0, 1000.5, 3.0], [0.3, -1.0, 0.1], [0.0, 0.0, 0.0], 1000.0, 0.0, INF),  # a ground sphere
    ([1.0e6, 2.0, 3.0], [-1.0, 0.0, 0.0], [0.0, 2.0, 3.0], 0.5, 0.0, INF),
]


def scene(rng):
    kind = rng.random()
    m = rng.choice([1, 2, 3, 5, 8, 16])
    spheres = [random_sphere(rng, spread=6.0) for _ in range(m)]
    if kind < 0.3:  # ties: the same sphere more than once
        for _ in range(rng.randint(1, 3)):
            spheres.insert(rng.randrange(len(spheres) + 1), spheres[rng.randrange(len(spheres))])
    elif kind < 0.4:  # a ground sphere and invalid spheres among the others
        spheres.append(([0.0, -1000.0, 0.0], 1000.0))
        spheres.insert(rng.randrange(len(spheres)), ([0.0, 0.0, NAN], 1.0))
        spheres.insert(rng.randrange(len(spheres)), ([0.0, 0.0, 0.0], -1.0))
    return [(f32s(c), f32(r)) for c, r in spheres]


def scene_rays(rng, spheres, count):
    rays = []
    for _ in range(count):
        c, r = spheres[rng.randrange(len(spheres))]
        if not valid_sphere(c, r):
            c, r = [0.0, 0.0, 0.0], 1.0
        roll = rng.random()
        o, d = camera_ray(rng, c, r, 2.0) if roll < 0.6 else grazing_ray(rng, c, r)
        t_min, t_max = (0.0, INF) if rng.random() < 0.8 else (f32(rng.uniform(-5, 5)), f32(rng.uniform(5, 40)))
        if rng.random() < 0.03:
            ray = o + d
            ray[rng.randrange(6)] = rng.choice(SPECIALS)
            o, d = ray[:3], ray[3:]
        rays.append((o, d, t_min, t_max))
    return rays


def hexes(values):
    return " ".join("%08x" % bits(v) for v in values)


def intersect_line(o, d, c, r, t_min, t_max):
    fields = ["i", hexes(o + d + c + [r, t_min, t_max]), "|"]
    hit = intersect_sphere(o, d, c, r, t_min, t_max)
    if hit is None:
        fields += ["0", " ".join(["-"] * 7), "|", " ".join(["-"] * 6)]
    else:
        fields += ["1", hexes(hit), "|", hexes(reflect_at(d, hit))]
    return " ".join(fields)


def closest_line(o, d, spheres, t_min, t_max):
    fields = ["c", hexes(o + d + [t_min, t_max]), "|"]
    found = closest_hit(o, d, spheres, t_min, t_max)
    if found is None:
        fields += ["0", " ".join(["-"] * 8)]
    else:
        fields += ["1", str(found[0]), hexes(found[1])]
    return " ".join(fields)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "data" / "spheres_vectors.txt"
    rng = random.Random(20261217)
    lines = [
        "# raysphere reference vectors for spheres anywhere, written by"
        " tests/reference/generate_spheres_vectors.py; do not edit.",
        "# i ray sphere t_min t_max | hit t point normal | reflect_at;"
        " scene spheres; c ray t_min t_max | hit index t point normal",
    ]
    cases = [(f32s(o), f32s(d), f32s(c), f32(r), f32(lo), f32(hi)) for o, d, c, r, lo, hi in FIXED]
    cases += [sphere_case(rng) for _ in range(6000)]
    for case in cases:
        lines.append(intersect_line(*case))
    for _ in range(60):
        spheres = scene(rng)
        lines.append("scene " + " ".join(hexes(c + [r]) for c, r in spheres))
        for o, d, t_min, t_max in scene_rays(rng, spheres, 50):
            lines.append(closest_line(o, d, spheres, t_min, t_max))
    out.write_text("\n".join(lines) + "\n")
    print("%d lines written to %s" % (len(lines) - 2, out))


if __name__ == "__main__":
    main()
