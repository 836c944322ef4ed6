#!/usr/bin/env python3
"""Worst hit-point error of each routine dumped by dump_points, in ulps.

The exact point is that of the float ray and the unit sphere taken as exact
rationals (fractions), with the square root of the discriminant taken to
2^-200 relative by math.isqrt: the first root t > 0, P = o + t*d.  The error
of a point is max |computed - exact| over its components, in ulps of
s = max(largest |component| of the exact point, 1), ulp(s) = 2^(e-24) where
frexp(s) = (m, e).  Usage: point_errors.py <dir>
"""
import math
import struct
import sys
from fractions import Fraction

ROUTINES = ["batch", "textbook", "embree1", "embree16", "embree1M"]


def to_float(hex_bits):
    return struct.unpack("<f", struct.pack("<I", int(hex_bits, 16)))[0]


def exact_point(ray):
    o = [Fraction(v) for v in ray[:3]]
    d = [Fraction(v) for v in ray[3:]]
    a = sum(x * x for x in d)
    b = sum(x * y for x, y in zip(d, o))
    c = sum(x * x for x in o) - 1
    disc = b * b - a * c
    if a == 0 or disc < 0:
        return None
    k = 200
    num, den = disc.numerator, disc.denominator
    root = Fraction(math.isqrt(num * den * 4**k), 2**k * den)
    for t in ((-b - root) / a, (-b + root) / a):
        if t > 0:
            return [x + t * y for x, y in zip(o, d)]
    return None


def main(directory):
    print(f"{'set':8} {'routine':10} {'hits':>6} {'disagree':>8} {'worst ulps':>10} {'mean ulps':>9}")
    for name in ["camera", "random", "miss"]:
        with open(f"{directory}/{name}.rays") as f:
            rays = [[to_float(h) for h in line.split()] for line in f]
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
                point = [Fraction(to_float(h)) for h in fields[1:]]
                scale = max(max(abs(x) for x in exact[i]), Fraction(1))
                ulp = Fraction(2) ** (math.frexp(float(scale))[1] - 24)
                error = float(max(abs(p - x) for p, x in zip(point, exact[i])) / ulp)
                worst = max(worst, error)
                total += error
            mean = total / hits if hits else 0.0
            print(f"{name:8} {routine:10} {hits:6} {disagree:8} {worst:10.2f} {mean:9.2f}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: point_errors.py <dir>")
    main(sys.argv[1])
