#!/usr/bin/env python3
"""Independent reference for the raysphere numerics, and the generator of the
test vectors in tests/data/unit_sphere_vectors.txt.

The numeric regime: every stored quantity is an IEEE single; each expression
that forms one is evaluated in IEEE double (Python's float) from single
operands and rounded once to single, to nearest with ties to even.  This file
shares no code with the C++ library: it is written from the rules, uses only
the standard library, and takes its square root from exact integer arithmetic
rather than from the C math library.

Usage: generate_unit_sphere_vectors.py [OUTPUT]   (default: tests/data/unit_sphere_vectors.txt)

Each data line holds hexadecimal bit patterns of singles, separated by spaces:

  ox oy oz dx dy dz t | dot count | hit px py pz | ax ay az bx by bz | hit rx ry rz sx sy sz
    | hit qx qy qz | hit ux uy uz vx vy vz

  - the ray (origin, direction) and a ray parameter t for reflect_at;
  - dot(origin, direction), then count_intersections(ray) in decimal;
  - intersect_sphere: 1 and the point, or 0 and three '-' (point untouched);
  - reflect_at(ray, t): the six components it writes;
  - reflect_on_sphere: 1 and the six components, or 0 and six '-';
  - intersect_from_surface and reflect_from_surface, the same way.  They are
    meant for origins on the sphere, and most lines' origins are not; the
    formulas are still defined there and the library must give their bits.

Every NaN result is 7fc00000, the one NaN the library writes.
"""

import math
import random
import struct
import sys
from fractions import Fraction
from pathlib import Path

FLT_MAX = struct.unpack("<f", bytes.fromhex("ffff7f7f"))[0]
# Doubles at or beyond this magnitude round to infinity in single precision:
# FLT_MAX plus half an ulp, a tie that goes to the even neighbour, 2^128.
OVERFLOW_EDGE = 2.0**128 - 2.0**103
INF = math.inf
NAN = math.nan


# Step: rounding and bit patterns.
def f32(x):
    """Round a double to the nearest single (ties to even), as a double."""
    if math.isnan(x):
        return NAN
    if abs(x) >= OVERFLOW_EDGE:
        return math.copysign(INF, x)
    # struct rounds to nearest even and raises only on overflow, handled above.
    return struct.unpack("<f", struct.pack("<f", x))[0]


def bits(x):
    if math.isnan(x):
        return 0x7FC00000
    return struct.unpack("<I", struct.pack("<f", x))[0]


def from_bits(u):
    return struct.unpack("<f", struct.pack("<I", u))[0]


def div(a, b):
    """IEEE double division, which Python refuses for a zero divisor."""
    if b != 0 or math.isnan(b):
        return a / b
    if a == 0 or math.isnan(a):
        return NAN
    sign = math.copysign(1.0, a) * math.copysign(1.0, b)
    return math.copysign(INF, sign)


def sqrt_f32(x):
    """Correctly rounded single-precision square root of a positive single.

    The candidate comes from the double square root; exact rational tests on
    the midpoints to its single neighbours then fix the rounding, so the
    result never rests on a library's square root being right.
    """
    if x == INF:
        return INF
    q = Fraction(x)
    r = f32(math.sqrt(x))
    for _ in range(4):
        up = next_f32(r, +1)
        down = next_f32(r, -1)
        hi = (Fraction(r) + Fraction(up)) / 2
        lo = (Fraction(r) + Fraction(down)) / 2
        if q > hi * hi or (q == hi * hi and bits(r) & 1):
            r = up
        elif q < lo * lo or (q == lo * lo and bits(r) & 1):
            r = down
        else:
            return r
    raise AssertionError("square root did not settle for %r" % x)


def sqrt_f64(x):
    """Correctly rounded double square root of a non-negative double, checked
    the same way against the exact midpoints to its double neighbours."""
    if x == INF or x == 0:
        return x
    q = Fraction(x)
    r = math.sqrt(x)
    for _ in range(4):
        up = math.nextafter(r, INF)
        down = math.nextafter(r, 0.0)
        hi = (Fraction(r) + Fraction(up)) / 2
        lo = (Fraction(r) + Fraction(down)) / 2
        even = struct.unpack("<Q", struct.pack("<d", r))[0] & 1 == 0
        if q > hi * hi or (q == hi * hi and not even):
            r = up
        elif q < lo * lo or (q == lo * lo and not even):
            r = down
        else:
            return r
    raise AssertionError("square root did not settle for %r" % x)


def next_f32(x, direction):
    u = bits(x)
    return from_bits(u + 1 if direction > 0 else u - 1)


# Step: the routines, written from the numeric rules.
def dot(a, b):
    return f32((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2])


def coefficients(o, d):
    a = f32((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2])
    b = f32(2.0 * ((d[0] * o[0] + d[1] * o[1]) + d[2] * o[2]))
    c = f32(((o[0] * o[0] + o[1] * o[1]) + o[2] * o[2]) - 1.0)
    disc = f32(b * b - c * (4.0 * a))
    return a, b, c, disc


def count_intersections(o, d):
    a, _, _, disc = coefficients(o, d)
    if a == 0:
        return 0  # a direction that rounds to zero length defines no line
    if disc > 0:
        return 2
    if disc == 0:
        return 1
    return 0


def admissible(t):
    return math.isfinite(t) and t > 0


def choose_t(o, d):
    """The ray parameter of the first admissible hit, or None."""
    a, b, _, disc = coefficients(o, d)
    if disc > 0:
        s = sqrt_f32(disc)
        t = f32(div((-b - s) * 0.5, a))
        if admissible(t):
            return t
        t = f32(div((s - b) * 0.5, a))
        return t if admissible(t) else None
    if disc == 0:
        t = f32(div(-b * 0.5, a))
        return t if admissible(t) else None
    return None


def point_at(o, d, t):
    return [f32(d[i] * t + o[i]) for i in range(3)]


def intersect_sphere(o, d):
    t = choose_t(o, d)
    return None if t is None else point_at(o, d, t)


def reflect_at(o, d, t):
    p = point_at(o, d, t)
    v = [-d[0], -d[1], -d[2]]
    k = dot(p, v)
    r = [f32((2.0 * p[i]) * k - v[i]) for i in range(3)]
    return p + r


def reflect_on_sphere(o, d):
    t = choose_t(o, d)
    return None if t is None else reflect_at(o, d, t)


# Step: rays that start on the sphere.
TANGENT_MARGIN = 2.0**-40  # a ray within 2^-21 rad of the tangent plane leaves


def far_root(o, d):
    """The far side's parameter for an origin on the sphere, or None."""
    a = f32((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2])
    b = f32(2.0 * ((d[0] * o[0] + d[1] * o[1]) + d[2] * o[2]))
    if not (b < 0 and b * b > TANGENT_MARGIN * a):
        return None
    t = f32(div(-b, a))
    return t if t < INF else None


def surface_point(o, d, t):
    q = [d[i] * t + o[i] for i in range(3)]
    length = sqrt_f64((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2])
    return [f32(div(q[i], length)) for i in range(3)]


def mirrored(d, p):
    dp = (d[0] * p[0] + d[1] * p[1]) + d[2] * p[2]
    pp = (p[0] * p[0] + p[1] * p[1]) + p[2] * p[2]
    w = div(2.0 * dp, pp)
    return [f32(d[i] - w * p[i]) for i in range(3)]


def intersect_from_surface(o, d):
    t = far_root(o, d)
    return None if t is None else surface_point(o, d, t)


def reflect_from_surface(o, d):
    t = far_root(o, d)
    if t is None:
        return None
    p = surface_point(o, d, t)
    return p + mirrored(d, p)


# Step: the rays.
SPECIALS = [f32(x) for x in [
    0.0, -0.0, INF, -INF, NAN, 1.0, -1.0, 0.5, 2.0, -5.0,
    from_bits(0x00000001), from_bits(0x80000001),  # smallest subnormals
    from_bits(0x007FFFFF), from_bits(0x00800000),  # subnormal and normal edge
    FLT_MAX, -FLT_MAX, 1.0e19, -1.0e19, 1.0e-20, 2.0**63, 2.0**64,
]]


def vec(rng, lo, hi):
    return [f32(rng.uniform(lo, hi)) for _ in range(3)]


def unit(rng):
    while True:
        v = [rng.gauss(0.0, 1.0) for _ in range(3)]
        n = math.sqrt(sum(x * x for x in v))
        if n > 1e-3:
            return [x / n for x in v]


def perpendicular(rng, u):
    w = unit(rng)
    k = sum(w[i] * u[i] for i in range(3))
    p = [w[i] - k * u[i] for i in range(3)]
    n = math.sqrt(sum(x * x for x in p))
    return [x / n for x in p]


def ordinary(rng):
    return vec(rng, -5, 5), vec(rng, -1, 1)


def camera(rng):
    eye = [x * rng.uniform(2, 10) for x in unit(rng)]
    aim = [x * rng.uniform(0, 1.2) for x in unit(rng)]
    d = [aim[i] - eye[i] for i in range(3)]
    return [f32(x) for x in eye], [f32(x) for x in d]


def near_tangent(rng):
    u = unit(rng)
    p = perpendicular(rng, u)
    miss = 1.0 + rng.choice([1, -1]) * 10.0 ** rng.uniform(-9, -2)
    far = rng.uniform(1.5, 8) * rng.choice([1, 1, 1, -1])
    o = [p[i] * miss - u[i] * far for i in range(3)]
    return [f32(x) for x in o], [f32(x * rng.uniform(0.1, 3)) for x in u]


def grid_tangent(rng):
    # Axis-aligned rays at integer offsets: exact tangents and exact zeros.
    o = [0.0, 0.0, 0.0]
    d = [0.0, 0.0, 0.0]
    axis = rng.randrange(3)
    side = (axis + rng.randrange(1, 3)) % 3
    o[axis] = float(rng.randint(-6, 6))
    o[side] = rng.choice([1.0, -1.0, 0.0, 2.0, 0.5])
    d[axis] = rng.choice([1.0, -1.0, 2.0, -0.5])
    if rng.random() < 0.3:
        d = [x if x != 0 else rng.choice([0.0, -0.0]) for x in d]
        o = [x if x != 0 else rng.choice([0.0, -0.0]) for x in o]
    return o, d


def near_surface(rng):
    u = unit(rng)
    r = 1.0 + rng.choice([1, -1]) * 10.0 ** rng.uniform(-8, -1)
    if rng.random() < 0.2:
        r = 1.0
    return [f32(x * r) for x in u], vec(rng, -1, 1)


def scaled(rng):
    o, d = ordinary(rng) if rng.random() < 0.5 else camera(rng)
    ds = 2.0 ** rng.randint(-90, 66)
    os_ = 2.0 ** rng.randint(-20, 30) if rng.random() < 0.3 else 1.0
    return [f32(x * os_) for x in o], [f32(x * ds) for x in d]


def huge_direction(rng):
    # Squared lengths around 2^127, where doubling A overflows in single.
    o, d = camera(rng) if rng.random() < 0.7 else ordinary(rng)
    n = math.sqrt(sum(x * x for x in d)) or 1.0
    target = 2.0 ** rng.uniform(62.5, 64.5)
    return o, [f32(x / n * target) for x in d]


def special(rng):
    o, d = ordinary(rng) if rng.random() < 0.5 else camera(rng)
    ray = o + d
    for _ in range(rng.randint(1, 3)):
        ray[rng.randrange(6)] = rng.choice(SPECIALS)
    return ray[:3], ray[3:]


def on_sphere(rng):
    return [f32(x) for x in unit(rng)]


def reflected_outward(rng):
    # What reflect_on_sphere hands a path: it must not find its own surface.
    while True:
        o, d = camera(rng) if rng.random() < 0.8 else near_tangent(rng)
        r = reflect_on_sphere(o, d)
        if r is not None:
            return r[:3], r[3:]


def from_surface(rng):
    # Inward, outward, grazing and exactly tangent directions, long and short.
    p = on_sphere(rng)
    roll = rng.random()
    if roll < 0.15:
        axis = rng.randrange(3)
        p = [0.0, 0.0, 0.0]
        p[axis] = rng.choice([1.0, -1.0])
        d = [0.0, 0.0, 0.0]
        d[(axis + rng.randrange(1, 3)) % 3] = rng.choice([1.0, -1.0, 3.0])
        if rng.random() < 0.5:
            d[axis] = -p[axis] * rng.choice([1.0, 0.5, 2.0**-30])
        return p, d
    u = perpendicular(rng, p)
    if roll < 0.5:
        angle = rng.choice([1, -1]) * 10.0 ** rng.uniform(-9, -4)
    else:
        angle = rng.uniform(-1.5, 1.5)
    scale = 2.0 ** rng.randint(-40, 40) if rng.random() < 0.3 else 1.0
    d = [(u[i] * math.cos(angle) - p[i] * math.sin(angle)) * scale for i in range(3)]
    return p, [f32(x) for x in d]


def path(rng):
    # A ray somewhere along a path of bounces inside the sphere.
    o, d = from_surface(rng)
    for _ in range(rng.randint(1, 40)):
        r = reflect_from_surface(o, d)
        if r is None:
            break
        o, d = r[:3], r[3:]
    return o, d


def choose_reflect_t(rng, o, d):
    t = choose_t(o, d)
    roll = rng.random()
    if t is not None and roll < 0.6:
        return t
    if roll < 0.8:
        return f32(rng.uniform(-10, 10))
    return rng.choice(SPECIALS)


FIXED = [
    # the demonstration ray
    ([3.0, 0.0, from_bits(0x3F3504F3)], [-1.0, 0.0, 0.0]),
    ([0.0, 0.0, -5.0], [0.0, 0.0, 1.0]),
    ([0.0, 1.0, -5.0], [0.0, 0.0, 1.0]),
    ([0.0, 1.0, 5.0], [0.0, 0.0, 1.0]),
    ([0.0, 2.0, -5.0], [0.0, 0.0, 1.0]),
    ([0.0, 0.0, 0.0], [1.0, 0.0, 0.0]),
    ([0.0, 0.0, 5.0], [0.0, 0.0, 1.0]),
    ([0.0, 0.0, 1.0], [0.0, 0.0, 1.0]),
    ([0.0, 0.0, 1.0], [0.0, 0.0, -1.0]),
    ([0.0, 0.0, -5.0], [0.0, 0.0, 2.0]),
    ([0.0, 0.0, 0.0], [2.0, 0.0, 0.0]),
    ([0.0, 0.0, -5.0], [0.0, 0.0, 0.0]),
    ([-0.0, -0.0, -0.0], [-0.0, -0.0, -0.0]),
    ([0.0, 0.0, -5.0], [0.0, 0.0, from_bits(0x5F3504F4)]),
    ([0.0, 0.0, -5.0], [0.0, 0.0, 2.0**64]),
]

# After every drawn ray, so that adding one leaves the lines before it as they were.
LAST = [
    # From inside, |d|^2 = 1.7e38: 2A overflows in single, and a second root
    # divided by it would turn this hit into a miss.
    ([0.0, f32(0.8), 0.0], [f32(1.31e19), 0.0, 0.0]),
]

KINDS = [
    (ordinary, 2000),
    (camera, 2000),
    (near_tangent, 1500),
    (grid_tangent, 500),
    (near_surface, 1500),
    (scaled, 2000),
    (huge_direction, 500),
    (special, 2000),
]

# Drawn from a generator of their own, after the others.
SURFACE_KINDS = [
    (reflected_outward, 1500),
    (from_surface, 1500),
    (path, 500),
]


def hexes(values):
    return " ".join("%08x" % bits(v) for v in values)


def line(o, d, t):
    fields = [hexes(o + d + [t]), "|", hexes([dot(o, d)]), str(count_intersections(o, d)), "|"]
    p = intersect_sphere(o, d)
    fields += ["1", hexes(p)] if p is not None else ["0", "- - -"]
    fields += ["|", hexes(reflect_at(o, d, t)), "|"]
    r = reflect_on_sphere(o, d)
    fields += ["1", hexes(r)] if r is not None else ["0", "- - - - - -"]
    fields.append("|")
    p = intersect_from_surface(o, d)
    fields += ["1", hexes(p)] if p is not None else ["0", "- - -"]
    fields.append("|")
    r = reflect_from_surface(o, d)
    fields += ["1", hexes(r)] if r is not None else ["0", "- - - - - -"]
    return " ".join(fields)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "data" / "unit_sphere_vectors.txt"
    rng = random.Random(20261215)
    rays = [(o, d) for o, d in FIXED]
    for kind, n in KINDS:
        rays += [kind(rng) for _ in range(n)]
    surface_rng = random.Random(20261216)
    for kind, n in SURFACE_KINDS:
        rays += [kind(surface_rng) for _ in range(n)]
    rays += LAST
    lines = [
        "# raysphere reference vectors, written by tests/reference/generate_unit_sphere_vectors.py; do not edit.",
        "# ox oy oz dx dy dz t | dot count | hit px py pz | reflect_at | hit reflect_on_sphere"
        " | hit intersect_from_surface | hit reflect_from_surface",
    ]
    for o, d in rays:
        lines.append(line(o, d, choose_reflect_t(rng, o, d)))
    out.write_text("\n".join(lines) + "\n")
    print("%d rays written to %s" % (len(rays), out))


if __name__ == "__main__":
    main()
