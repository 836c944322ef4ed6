#!/usr/bin/env python3
"""Worst hit-point error of each routine dumped by dump_points, in ulps.

The exact point is that of the float ray and sphere taken as exact rationals
(fractions), with the square root of the discriminant taken to 2^-200
relative by math.isqrt: the first root t > 0, P = o + t*d.  The error of a
point is max |computed - exact| over its components, in ulps of
s = max(largest |component| of the exact point, r), ulp(s) = 2^(e-24) where
frexp(s) = (m, e).

The unit sphere's sets first, then the scenes: there each hit is measured on
the sphere the routine reports, and a ray counts as a disagreement when the
routine's hit or sphere differs from the exact nearest among the spheres any
routine reports for it.  Usage: point_errors.py <dir>
"""
import math
import struct
import sys
from fractions import Fraction

ROUTINES = ["batch", "textbook", "embree1", "embree16", "embree1M"]
SCENE_SIZES = [1, 4, 16, 64, 256, 1024]


def to_float(hex_bits):
    return struct.unpack("<f", struct.pack("<I", int(hex_bits, 16)))[0]


def read_floats(path):
    with open(path) as f:
        return [[to_float(h) for h in line.split()] for line in f]


def exact_hit(ray, sphere=(0.0, 0.0, 0.0, 1.0)):
    """(t, P) of the first root t > 0, or None."""
    o = [Fraction(v) for v in ray[:3]]
    d = [Fraction(v) for v in ray[3:]]
    f = [x - Fraction(c) for x, c in zip(o, sphere[:3])]
    a = sum(x * x for x in d)
    b = sum(x * y for x, y in zip(d, f))
    c = sum(x * x for x in f) - Fraction(sphere[3]) ** 2
    disc = b * b - a * c
    if a == 0 or disc < 0:
        return None
    k = 200
    num, den = disc.numerator, disc.denominator
    root = Fraction(math.isqrt(num * den * 4**k), 2**k * den)
    for t in ((-b - root) / a, (-b + root) / a):
        if t > 0:
            return t, [x + t * y for x, y in zip(o, d)]
    return None


def exact_point(ray):
    hit = exact_hit(ray)
    return None if hit is None else hit[1]


def ulps(point, exact, radius):
    scale = max(max(abs(x) for x in exact), Fraction(radius))
    ulp = Fraction(2) ** (math.frexp(float(scale))[1] - 24)
    return float(max(abs(Fraction(p) - x) for p, x in zip(point, exact)) / ulp)


def scenes(directory):
    print(f"\n{'spheres':>7} {'routine':10} {'hits':>6} {'disagree':>8} {'worst ulps':>10} {'mean ulps':>9}")
    rays = read_floats(f"{directory}/scene.rays")
    for m in SCENE_SIZES:
        spheres = read_floats(f"{directory}/scene{m}.spheres")
        found = {}
        for routine in ROUTINES:
            try:
                with open(f"{directory}/scene{m}.{routine}") as f:
                    found[routine] = [line.split() for line in f]
            except FileNotFoundError:
                continue
        # Step: the exact hit on every sphere some routine reports, and the nearest of them.
        exact, nearest = {}, []
        for i, ray in enumerate(rays):
            best = None
            for index in sorted({int(lines[i][1]) for lines in found.values() if lines[i][0] == "1"}):
                exact[i, index] = exact_hit(ray, spheres[index])
                if exact[i, index] is not None and (best is None or exact[i, index][0] < exact[i, best][0]):
                    best = index
            nearest.append(best)
        # Step: each routine's errors on the spheres it reports.
        for routine, lines in found.items():
            worst, total, hits, disagree = 0.0, 0.0, 0, 0
            for i, fields in enumerate(lines):
                index = int(fields[1]) if fields[0] == "1" else None
                if index != nearest[i]:
                    disagree += 1
                if index is None or exact[i, index] is None:
                    continue
                hits += 1
                error = ulps([to_float(h) for h in fields[2:]], exact[i, index][1], spheres[index][3])
                worst = max(worst, error)
                total += error
            mean = total / hits if hits else 0.0
            print(f"{m:7} {routine:10} {hits:6} {disagree:8} {worst:10.2f} {mean:9.2f}")


def main(directory):
    print(f"{'set':8} {'routine':10} {'hits':>6} {'disagree':>8} {'worst ulps':>10} {'mean ulps':>9}")
    for name in ["camera", "random", "miss"]:
        rays = read_floats(f"{directory}/{name}.rays")
        exact = {}
        for routine in ROUTINES:
            try:
                with open(f"{directory}/{name}.{routine}") as f:
                    lines = [line.split() for line in f]
            except FileNotFoundError:
                continue
            worst, total, hits, disagree = 0.0, 0.0, 0, 0
            for i, fields in enumerate(lines):
                if i not in exact:
                    exact[i] = exact_point(rays[i])
                hit = fields[0] == "1"
                if hit != (exact[i] is not None):
                    disagree += 1
                if not hit or exact[i] is None:
                    continue
                hits += 1
                error = ulps([to_float(h) for h in fields[1:]], exact[i], 1)
                worst = max(worst, error)
                total += error
            mean = total / hits if hits else 0.0
            print(f"{name:8} {routine:10} {hits:6} {disagree:8} {worst:10.2f} {mean:9.2f}")
    scenes(directory)


USAGE = "usage: point_errors.py <dir>   (the folder dump_points wrote)"

if __name__ == "__main__":
    if sys.argv[1:] in (["-h"], ["--help"]):
        print(USAGE)
        sys.exit(0)
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        print(USAGE, file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1])
