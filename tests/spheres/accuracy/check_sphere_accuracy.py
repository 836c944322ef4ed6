#!/usr/bin/env python3
"""The accuracy of the sphere routines against exact arithmetic.

Generates rays and spheres in four groups, runs them through sphere_hits (the
library's intersect_sphere and closest_hit), computes the exact intersection of
the float inputs and checks, for every hit:

  point   each component within 1 ulp of the exact point, ulp at the scale
          s = max(largest |component| of the exact point, radius), and within
          0.5 ulp (correctly rounded) for at least 99.9 % of the hits;
  t       within 1 ulp of the exact t's own magnitude (origins on a sphere
          excepted: there the near root is 0 and the other one is formed from a
          cancelled difference);
  normal  each component within 2^-23 of (exact point - centre) / radius;

and that the library finds a hit exactly where one exists, on the same sphere.
With --textbook it runs the same rays through the textbook float routine
(sphere_hits --textbook) and measures it the same way, for comparison only.

Usage: check_sphere_accuracy.py [--hits N] [--textbook] [--histogram OUT.json] -- [EMULATOR...] SPHERE_HITS

Exit status 0 when every bound holds, 1 when one does not (the worst cases are
printed), 2 on bad arguments or when sphere_hits fails.

Exact arithmetic: every float is m * 2^e with an integer m.  The floats of a
case are brought to a common exponent, which makes the quadratic's
coefficients integers; its roots are rationals but for the square root of the
integer discriminant, taken with math.isqrt to 200 significant bits.
"""

import argparse
import json
import math
import random
import subprocess
import sys
import time
from pathlib import Path

# The reference generators' floats and rays: the same rounding and the same draws.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "reference"))
from generate_unit_sphere_vectors import bits, f32, from_bits, perpendicular, unit  # noqa: E402
from generate_spheres_vectors import camera_ray, f32s, hexes, random_sphere  # noqa: E402

SQRT_BITS = 200  # significant bits of the square root of the discriminant
GROUPS = ["camera", "far", "grazing", "scenes"]
GROUP_TITLES = {
    "camera": "camera rays, unit sphere",
    "far": "small spheres 10^2-10^6 away",
    "grazing": "grazing, 1e-7..1e-2 of r",
    "scenes": "random scenes (closest_hit)",
}


# Step: floats as m * 2^e.
def split(b):
    """(m, e) with the float of bits b equal to m * 2^e; (0, None) for a zero."""
    field = (b >> 23) & 0xFF
    m = b & 0x7FFFFF
    if field:
        m |= 0x800000
        e = field - 150
    else:
        e = -149
    if m == 0:
        return 0, None
    return (-m if b >> 31 else m), e


def parts(values):
    """The (m, e) of each float."""
    return [split(bits(x)) for x in values]


def common(parts):
    """Integers M_i and E with value_i = M_i * 2^E, from their (m, e)."""
    exps = [e for m, e in parts if m]
    low = min(exps) if exps else 0
    return [m << (e - low) if m else 0 for m, e in parts], low


def floor_log2(num, den):
    """floor(log2(num / den)) for positive integers."""
    k = num.bit_length() - den.bit_length()
    if (num << -k if k < 0 else num) < (den << k if k > 0 else den):
        k -= 1
    return k


def ulp_error(computed_bits, num, den, scale, ulp_exp):
    """|computed - (num/den) * 2^scale| in units of 2^ulp_exp, den > 0."""
    if (computed_bits >> 23) & 0xFF == 0xFF:  # infinity or NaN
        return math.inf
    m, e = split(computed_bits)
    if m == 0:
        e = scale
    k = min(e, scale, ulp_exp)
    diff = abs((m * den << (e - k)) - (num << (scale - k)))
    return diff / (den << (ulp_exp - k))


# Step: the exact quadratic of one ray and sphere.
class Exact:
    """|f + tau*D|^2 = R^2 over integers, t = tau * 2^shift; o = O * 2^E1."""

    __slots__ = ("O", "F", "D", "R", "E1", "shift", "A", "B", "CC", "disc", "roots")

    def __init__(self, o_parts, d_parts, sphere_parts):
        ints, self.E1 = common(o_parts + sphere_parts)
        self.O = ints[0:3]
        self.F = [ints[i] - ints[3 + i] for i in range(3)]
        self.R = ints[6]
        self.D, e2 = common(d_parts)
        self.shift = self.E1 - e2
        D, F = self.D, self.F
        self.A = D[0] * D[0] + D[1] * D[1] + D[2] * D[2]
        self.B = F[0] * D[0] + F[1] * D[1] + F[2] * D[2]
        self.CC = F[0] * F[0] + F[1] * F[1] + F[2] * F[2] - self.R * self.R
        self.disc = self.B * self.B - self.A * self.CC
        self.roots = None

    def root_pair(self):
        """(near, far) as (num, den), den > 0; square root to SQRT_BITS."""
        if self.roots is None:
            A, B, CC, disc = self.A, self.B, self.CC, self.disc
            j = max(0, (2 * SQRT_BITS - disc.bit_length()) // 2 + 1)
            s = math.isqrt(disc << (2 * j))
            # The root whose numerator adds magnitudes, then the other from
            # the product of the roots, CC / A: no cancellation either way.
            q = -(B << j) + (s if B <= 0 else -s)
            if q == 0:  # B = disc = 0: a double root at 0
                pair = [(0, 1), (0, 1)]
            else:
                first = (q, A << j)
                second = (CC << j, q) if q > 0 else (-(CC << j), -q)
                pair = [second, first] if less(second, 0, first, 0) else [first, second]
            self.roots = pair
        return self.roots


def less(x, sx, y, sy):
    """(x_num/x_den) * 2^sx < (y_num/y_den) * 2^sy, dens > 0."""
    k = min(sx, sy)
    return (x[0] * y[1]) << (sx - k) < (y[0] * x[1]) << (sy - k)


def bound_test(root, shift, limit_bits):
    """The sign of root * 2^shift - limit: -1, 0 or 1; limit a float's bits (finite)."""
    m, e = split(limit_bits)
    num, den = root
    if m == 0:
        return (num > 0) - (num < 0)
    k = min(shift, e)
    a = num << (shift - k)
    b = (m * den) << (e - k)
    return (a > b) - (a < b)


def inside(root, shift, t_min, t_max):
    lo = t_min == -math.inf or (t_min != math.inf and bound_test(root, shift, bits(t_min)) > 0)
    hi = t_max == math.inf or (t_max != -math.inf and bound_test(root, shift, bits(t_max)) < 0)
    return lo and hi


def first_root(ex, t_min, t_max, t_max_exact=None):
    """The first root with t_min < t < t_max (and below t_max_exact, a root of
    another sphere), or None."""
    if ex.disc < 0:
        return None
    for root in ex.root_pair():
        if inside(root, ex.shift, t_min, t_max) and (
            t_max_exact is None or less(root, ex.shift, t_max_exact[0], t_max_exact[1])
        ):
            return root
    return None


# Step: the errors of one hit.
def hit_errors(ex, root, hit_bits):
    """Errors of (t, point, normal) in their ulps, as the largest over components."""
    num, den = root
    E1 = ex.E1
    P = [ex.O[i] * den + num * ex.D[i] for i in range(3)]
    N = [ex.F[i] * den + num * ex.D[i] for i in range(3)]
    biggest = max(abs(x) for x in P)
    R = abs(ex.R)
    # s = max(largest |P_i|, r), as a rational over den at 2^E1.
    s_num = biggest if biggest >= R * den else R * den
    s_exp = floor_log2(s_num, den) + 1 + E1  # frexp's exponent
    point = max(ulp_error(hit_bits[1 + i], P[i], den, E1, s_exp - 24) for i in range(3))
    normal = max(ulp_error(hit_bits[4 + i], N[i], den * R, 0, -23) for i in range(3))
    if num == 0:
        t_err = ulp_error(hit_bits[0], 0, 1, 0, -149)
    else:
        t_exp = floor_log2(abs(num), den) + 1 + ex.shift
        t_err = ulp_error(hit_bits[0], num, den, ex.shift, t_exp - 24)
    return t_err, point, normal


def exact_point(ex, root):
    num, den = root
    return [math.ldexp((ex.O[i] * den + num * ex.D[i]) / den, ex.E1) for i in range(3)]


# Step: the rays and spheres, four groups.
def grazing_ray(rng, c, r):
    """Passing the centre at (1 -+ 1e-7..1e-2) r, from 1.5 to 30 radii before it."""
    u = unit(rng)
    p = perpendicular(rng, u)
    miss = 1.0 + rng.choice([-1, -1, -1, 1]) * 10.0 ** rng.uniform(-7, -2)
    back = rng.uniform(1.5, 30)
    o = [c[i] + r * (p[i] * miss - u[i] * back) for i in range(3)]
    length = rng.uniform(0.1, 3)
    return f32s(o), f32s([x * length for x in u])


def normalised(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]


def pinhole_rays(rng, count):
    """A pinhole camera 2 to 10 away from the unit sphere, looking at its centre,
    its picture 1.2 times as wide as the sphere: unit directions through random pixels."""
    distance = rng.uniform(2, 10)
    back = unit(rng)
    eye = f32s([x * distance for x in back])
    right = perpendicular(rng, back)
    up = [back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
          back[0] * right[1] - back[1] * right[0]]
    half = 1.2 * math.tan(math.asin(1 / distance))
    for _ in range(count):
        x, y = rng.uniform(-half, half), rng.uniform(-half, half)
        yield eye, f32s(normalised([-back[i] + x * right[i] + y * up[i] for i in range(3)]))


def single_cases(rng, group):
    """Endless (o, d, c, r) of one group."""
    while True:
        if group == "camera":
            for o, d in pinhole_rays(rng, 64):
                yield o, d, [0.0, 0.0, 0.0], 1.0
            continue
        if group == "far":
            # A camera within 10 of the origin, the sphere 10^2 to 10^6 away.
            c = f32s([x * 10.0 ** rng.uniform(2, 6) for x in unit(rng)])
            r = f32(10.0 ** rng.uniform(-2, 1))
            eye = [x * rng.uniform(0, 10) for x in unit(rng)]
            aim = [c[i] + x * r * rng.uniform(0, 1.3) for i, x in enumerate(unit(rng))]
            o, d = f32s(eye), f32s(normalised([aim[i] - eye[i] for i in range(3)]))
        else:
            c, r = random_sphere(rng, 10.0)
            o, d = grazing_ray(rng, c, r)
        yield o, d, c, r


def scenes(rng):
    """Endless (spheres, rays): 1 to 16 spheres, 50 rays at them, some with a cut interval."""
    while True:
        spheres = [random_sphere(rng, 6.0) for _ in range(rng.choice([1, 2, 3, 5, 8, 16]))]
        rays = []
        for _ in range(50):
            c, r = spheres[rng.randrange(len(spheres))]
            o, d = camera_ray(rng, c, r, 2.0) if rng.random() < 0.6 else grazing_ray(rng, c, r)
            t_min, t_max = (0.0, math.inf)
            if rng.random() < 0.2:
                t_min, t_max = f32(rng.uniform(-1, 0.5)), f32(rng.uniform(0.5, 3))
            rays.append((o, d, t_min, t_max))
        yield spheres, rays


class Case:
    __slots__ = ("group", "o", "d", "spheres", "t_min", "t_max", "exact", "index", "root")

    def __init__(self, group, o, d, spheres, sphere_parts, t_min, t_max):
        self.group, self.o, self.d, self.spheres, self.t_min, self.t_max = group, o, d, spheres, t_min, t_max
        # Step: the exact first hit over the spheres (ties: the lowest index).
        self.exact, self.index, self.root = [], None, None
        o_parts, d_parts = parts(o), parts(d)
        for i, sphere in enumerate(sphere_parts):
            ex = Exact(o_parts, d_parts, sphere)
            self.exact.append(ex)
            bound = None if self.root is None else (self.root, self.exact[self.index].shift)
            root = first_root(ex, t_min, t_max, bound)
            if root is not None:
                self.index, self.root = i, root

    def describe(self):
        c, r = self.spheres[self.index if self.index is not None else 0]
        return "ray o=%r d=%r [%s], sphere c=%r r=%r (%s), t in (%r, %r)" % (
            self.o, self.d, hexes(self.o + self.d), c, r, hexes(c + [r]), self.t_min, self.t_max)


def generate(total):
    """The cases of each group, until each holds total/4 exact hits; and the program's input."""
    per_group = -(-total // len(GROUPS))
    rng = random.Random(20261218)
    cases, lines = [], []
    for group in GROUPS[:3]:
        source, hits = single_cases(rng, group), 0
        while hits < per_group:
            o, d, c, r = next(source)
            case = Case(group, o, d, [(c, r)], [parts(c + [r])], 0.0, math.inf)
            cases.append(case)
            lines.append("i " + hexes(o + d + c + [r, 0.0, math.inf]))
            hits += case.root is not None
    source, hits = scenes(rng), 0
    while hits < per_group:
        spheres, rays = next(source)
        lines.append("scene " + " ".join(hexes(c + [r]) for c, r in spheres))
        sphere_parts = [parts(c + [r]) for c, r in spheres]
        for o, d, t_min, t_max in rays:
            case = Case("scenes", o, d, spheres, sphere_parts, t_min, t_max)
            cases.append(case)
            lines.append("c " + hexes(o + d + [t_min, t_max]))
            hits += case.root is not None
    return cases, "\n".join(lines) + "\n"


# Step: the program's hits.
def run_program(command, text):
    try:
        done = subprocess.run(command, input=text.encode(), stdout=subprocess.PIPE, check=False)
    except OSError as error:
        sys.exit("check_sphere_accuracy: cannot run %s: %s" % (command[0], error))
    if done.returncode != 0:
        print("check_sphere_accuracy: %s exited with status %d" % (" ".join(command), done.returncode))
        sys.exit(2)
    return done.stdout.decode().split("\n")


def parse_results(cases, output):
    """Per case: None for no hit, else (index, [t, px, py, pz, nx, ny, nz] as bits)."""
    rows = [line.split() for line in output if line.strip()]
    if len(rows) != len(cases):
        sys.exit("check_sphere_accuracy: %d results for %d cases" % (len(rows), len(cases)))
    results = []
    for case, row in zip(cases, rows):
        if row == ["0"]:
            results.append(None)
        elif case.group == "scenes":
            results.append((int(row[1]), [int(w, 16) for w in row[2:9]]))
        else:
            results.append((0, [int(w, 16) for w in row[1:8]]))
    return results


# Step: measurement.
class Measure:
    """Errors of one routine over one group."""

    def __init__(self):
        self.t, self.point, self.normal = [], [], []
        self.missed, self.false_hits, self.other_sphere = [], [], []
        self.worst = {"t": [], "point": [], "normal": []}
        self.origins_on_sphere = 0

    def add(self, case, result):
        if case.root is None:
            if result is not None:
                self.false_hits.append(case)
            return
        if result is None:
            self.missed.append(case)
            return
        index, hit_bits = result
        if index != case.index:
            self.other_sphere.append((case, index))
            return
        ex = case.exact[case.index]
        t_err, point, normal = hit_errors(ex, case.root, hit_bits)
        self.point.append(point)
        self.normal.append(normal)
        self.keep("point", point, case, hit_bits)
        self.keep("normal", normal, case, hit_bits)
        if ex.CC == 0:
            self.origins_on_sphere += 1
        else:
            self.t.append(t_err)
            self.keep("t", t_err, case, hit_bits)

    def keep(self, name, err, case, hit_bits):
        worst = self.worst[name]
        if len(worst) < 5 or err > worst[-1][0]:
            worst.append((err, case, hit_bits))
            worst.sort(key=lambda w: -w[0])
            del worst[5:]


def summary(values):
    if not values:
        return None
    ordered = sorted(values)
    n = len(ordered)
    return {
        "n": n,
        "max": ordered[-1],
        "p999": ordered[min(n - 1, math.ceil(0.999 * n) - 1)],
        "median": ordered[(n - 1) // 2],
        "mean": sum(ordered) / n,
        "rounded": sum(1 for v in ordered if v <= 0.5) / n,
    }


def print_table(name, measures):
    print("\n%s: errors in ulps (point: ulp of max(|P|, r); t: its own ulp; normal: 2^-23)" % name)
    print("%-30s %-7s %8s %10s %10s %10s %10s %9s" % ("group", "", "hits", "max", "99.9%", "median", "mean",
                                                      "<=0.5ulp"))
    for group in GROUPS:
        m = measures[group]
        for label, values in (("point", m.point), ("t", m.t), ("normal", m.normal)):
            s = summary(values)
            if s is None:
                continue
            print("%-30s %-7s %8d %10.5g %10.5g %10.5g %10.5g %8.3f%%" % (
                GROUP_TITLES[group] if label == "point" else "", label, s["n"], s["max"], s["p999"],
                s["median"], s["mean"], 100 * s["rounded"]))
        extra = []
        if m.missed:
            extra.append("%d exact hits missed" % len(m.missed))
        if m.false_hits:
            extra.append("%d hits where none exists" % len(m.false_hits))
        if m.other_sphere:
            extra.append("%d hits on another sphere" % len(m.other_sphere))
        if m.origins_on_sphere:
            extra.append("%d origins on the sphere (t not bounded)" % m.origins_on_sphere)
        if extra:
            print("%-30s %s" % ("", "; ".join(extra)))


def print_hit(err, case, hit_bits, name):
    ex = case.exact[case.index]
    exact = exact_point(ex, case.root)
    print("  %s error %.4g ulp: %s" % (name, err, case.describe()))
    print("    computed t %r point %r normal %r" % (
        from_bits(hit_bits[0]), [from_bits(b) for b in hit_bits[1:4]], [from_bits(b) for b in hit_bits[4:7]]))
    num, den = case.root
    print("    exact    t %r point %r" % (math.ldexp(num / den, ex.shift), exact))


def failures(measures):
    """The bounds, checked per group: a list of messages, and the worst cases printed."""
    problems = []
    for group in GROUPS:
        m = measures[group]
        title = GROUP_TITLES[group]
        for kind, found in (("missed", m.missed), ("hit where none exists", m.false_hits)):
            for case in found[:5]:
                print("  %s: %s" % (kind, case.describe()))
            if found:
                problems.append("%s: %d cases %s" % (title, len(found), kind))
        for case, index in m.other_sphere[:5]:
            print("  on sphere %d instead of %d: %s" % (index, case.index, case.describe()))
        if m.other_sphere:
            problems.append("%s: %d hits on another sphere" % (title, len(m.other_sphere)))
        for name, values, bound in (("point", m.point, 1.0), ("t", m.t, 1.0), ("normal", m.normal, 1.0)):
            if values and max(values) > bound:
                problems.append("%s: %s error up to %.4g ulp (bound %g)" % (title, name, max(values), bound))
                for err, case, hit_bits in m.worst[name]:
                    if err > bound:
                        print_hit(err, case, hit_bits, name)
        s = summary(m.point)
        if s and s["rounded"] < 0.999:
            problems.append("%s: only %.3f%% of points correctly rounded (bound 99.9%%)" % (title, 100 * s["rounded"]))
            for err, case, hit_bits in m.worst["point"]:
                if 0.5 < err <= 1.0:
                    print_hit(err, case, hit_bits, "point")
    return problems


def histogram(measures):
    """Counts of point errors in bins of 1/20 decade from 1e-3 to 1e6 ulp (the first
    bin takes everything below, zero included; the last everything above)."""
    edges = [10.0 ** (k / 20) for k in range(-60, 121)]
    out = {}
    for group in GROUPS:
        values = measures[group].point
        counts = [0] * (len(edges) + 1)
        for v in values:
            lo, hi = 0, len(edges)
            while lo < hi:  # first edge >= v
                mid = (lo + hi) // 2
                if edges[mid] < v:
                    lo = mid + 1
                else:
                    hi = mid
            counts[lo] += 1
        m = measures[group]
        out[group] = {"hits": len(values), "counts": counts, "summary": summary(values), "missed": len(m.missed),
                      "false_hits": len(m.false_hits), "other_sphere": len(m.other_sphere)}
    return edges, out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--hits", type=int, default=100000, help="exact hits over the four groups")
    parser.add_argument("--textbook", action="store_true", help="measure the textbook float routine too")
    parser.add_argument("--histogram", help="write the point errors' histograms here (JSON)")
    parser.add_argument("command", nargs="+", help="[emulator ...] sphere_hits")
    args = parser.parse_args()
    if args.hits < len(GROUPS):
        parser.error("--hits must be at least %d" % len(GROUPS))

    start = time.perf_counter()
    cases, text = generate(args.hits)
    generated = time.perf_counter()
    routines = [("raysphere", [])] + ([("textbook", ["--textbook"])] if args.textbook else [])
    measured, timings = {}, {}
    for name, flags in routines:
        before = time.perf_counter()
        results = parse_results(cases, run_program(args.command + flags, text))
        timings[name] = time.perf_counter() - before
        measures = {group: Measure() for group in GROUPS}
        for case, result in zip(cases, results):
            measures[case.group].add(case, result)
        measured[name] = measures
    done = time.perf_counter()

    hits = sum(1 for c in cases if c.root is not None)
    print("%d cases, %d exact hits (%s)" % (len(cases), hits, ", ".join(
        "%s %d" % (g, sum(1 for c in cases if c.group == g and c.root is not None)) for g in GROUPS)))
    print("time: %.1f s generating and solving exactly, %s, %.1f s in all" % (
        generated - start, ", ".join("%.1f s with %s" % (t, n) for n, t in timings.items()), done - start))
    for name, measures in measured.items():
        print_table(name, measures)

    if args.histogram:
        data = {"unit": "point error in ulps of max(|P|, r)", "groups": GROUPS, "titles": GROUP_TITLES}
        for name, measures in measured.items():
            data["edges"], data[name] = histogram(measures)
        try:
            with open(args.histogram, "w") as out:
                json.dump(data, out, indent=1)
                out.write("\n")
        except OSError as error:
            sys.exit("check_sphere_accuracy: cannot write %s: %s" % (args.histogram, error))

    print()
    problems = failures(measured["raysphere"])
    if problems:
        print("FAILED:")
        for p in problems:
            print("  " + p)
        return 1
    print("every bound holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
