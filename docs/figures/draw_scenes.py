#!/usr/bin/env python3
"""Draws the time per ray of each routine of the scene benchmark against the
number of spheres as SVG, log-log, from the benchmark's JSON output (the
medians of its repetitions); with --table, prints the Markdown table of the
same figures instead, with the ratio of the batch to rtcIntersect16 and the
point where Embree's BVH overtakes the batch.

Usage: draw_scenes.py [--table] <scene_bench.json> > docs/figures/scenes.svg
where the JSON is what `cmake --build build/bench --target run_scene_bench`
writes to build/bench/bench/scene_bench.json.
"""

import json
import math
import sys

# (benchmark, label, colour, dashed)
ROUTINES = [
    ("closest_hit_batch", "raysphere closest_hit, batch", "#1f5fa8", False),
    ("closest_hit", "raysphere closest_hit, one ray", "#1f5fa8", True),
    ("textbook_closest_hit", "textbook float loop", "#d0541c", True),
    ("embree_intersect16", "Embree 3 BVH, rtcIntersect16", "#2e8b57", False),
    ("embree_intersect1", "Embree 3 BVH, rtcIntersect1", "#2e8b57", True),
]


def medians(path):
    """{routine: {spheres: ns per ray}} from the median aggregates."""
    with open(path) as source:
        runs = json.load(source)["benchmarks"]
    table = {}
    for run in runs:
        if run.get("aggregate_name") != "median":
            continue
        name, spheres = run["run_name"].split("/")
        table.setdefault(name, {})[int(spheres)] = run["per_ray"] * 1e9
    return table


def crossover(table, embree="embree_intersect16"):
    """The number of spheres where Embree becomes faster than the batch,
    interpolated on the log-log lines between measured sizes, or None."""
    batch, embree = table.get("closest_hit_batch", {}), table.get(embree, {})
    sizes = sorted(set(batch) & set(embree))
    for lo, hi in zip(sizes, sizes[1:]):
        g_lo = math.log(batch[lo] / embree[lo])
        g_hi = math.log(batch[hi] / embree[hi])
        if g_lo < 0 <= g_hi:
            share = g_lo / (g_lo - g_hi)
            return math.exp(math.log(lo) + share * (math.log(hi) - math.log(lo)))
    return None


def print_table(table):
    present = [r for r in ROUTINES if r[0] in table]
    sizes = sorted(set().union(*(table[r[0]] for r in present)))
    print("| spheres | " + " | ".join(f"{label}" for _, label, _, _ in present) + " | batch / rtcIntersect16 |")
    print("|---" * (len(present) + 2) + "|")
    for m in sizes:
        cells = [f"{table[name][m]:,.1f}" if m in table[name] else "–" for name, _, _, _ in present]
        ratio = "–"
        if "embree_intersect16" in table and m in table["embree_intersect16"]:
            ratio = f"{table['closest_hit_batch'][m] / table['embree_intersect16'][m]:.3f}"
        print(f"| {m:,} | " + " | ".join(cells) + f" | {ratio} |")
    for embree in ("embree_intersect16", "embree_intersect1"):
        at = crossover(table, embree)
        print(f"\ncrossover (batch = {embree}): {'none' if at is None else f'{at:.0f} spheres'}")


def draw(table):
    # Step: the frame, log2 of the spheres across, decades of ns per ray up.
    width, height = 760, 520
    left, top, pw, ph = 80, 64, 430, 386
    sizes = sorted(set().union(*table.values()))
    x_lo, x_hi = math.log2(sizes[0]), math.log2(sizes[-1])
    values = [v for series in table.values() for v in series.values()]
    y_lo = math.floor(math.log10(min(values)))
    y_hi = math.ceil(math.log10(max(values)))

    def at(m, ns):
        x = left + (math.log2(m) - x_lo) / (x_hi - x_lo) * pw
        y = top + (y_hi - math.log10(ns)) / (y_hi - y_lo) * ph
        return x, y

    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="12">',
        f'  <rect width="{width}" height="{height}" fill="white"/>',
        f'  <text x="{left}" y="26" font-size="15">Closest hit of 16,384 camera rays: ns per ray '
        "against the number of spheres</text>",
        f'  <text x="{left}" y="44" fill="#555">medians of interleaved repetitions, one thread; '
        "Embree's ray set-up counted, its BVH build not</text>",
        f'  <rect x="{left}" y="{top}" width="{pw}" height="{ph}" fill="none" stroke="#888"/>',
    ]
    for m in sizes:
        x, _ = at(m, 10.0**y_lo)
        out.append(f'  <line x1="{x:.1f}" y1="{top}" x2="{x:.1f}" y2="{top + ph}" stroke="#e4e4e4"/>')
        out.append(f'  <text x="{x:.1f}" y="{top + ph + 16}" text-anchor="middle">{m:,}</text>')
    for k in range(y_lo, y_hi + 1):
        _, y = at(sizes[0], 10.0**k)
        out.append(f'  <line x1="{left}" y1="{y:.1f}" x2="{left + pw}" y2="{y:.1f}" stroke="#e4e4e4"/>')
        out.append(f'  <text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end">{10 ** k:,}</text>')
    out.append(f'  <text x="{left + pw / 2:.0f}" y="{top + ph + 38}" text-anchor="middle">spheres in the scene '
               "(log scale)</text>")
    out.append(f'  <text transform="translate(22 {top + ph / 2:.0f}) rotate(-90)" text-anchor="middle">'
               "ns per ray (log scale), median</text>")
    # Step: the crossover, where the BVH overtakes the batch.
    m = crossover(table)
    if m is not None:
        x, _ = at(m, 10.0**y_lo)
        out.append(f'  <line x1="{x:.1f}" y1="{top}" x2="{x:.1f}" y2="{top + ph}" stroke="#555" '
                   'stroke-dasharray="4,3"/>')
        out.append(f'  <text x="{x + 4:.1f}" y="{top + 14}">batch = rtcIntersect16</text>')
        out.append(f'  <text x="{x + 4:.1f}" y="{top + 28}">at ≈ {m:.0f} spheres</text>')
    # Step: one line with markers per routine, and its key.
    for i, (name, label, colour, dashed) in enumerate(r for r in ROUTINES if r[0] in table):
        series = sorted(table[name].items())
        path = " ".join(("M" if j == 0 else "L") + "%.1f,%.1f" % at(m, ns) for j, (m, ns) in enumerate(series))
        dash = ' stroke-dasharray="6,4"' if dashed else ""
        out.append(f'  <path d="{path}" fill="none" stroke="{colour}" stroke-width="2"{dash}/>')
        for m, ns in series:
            x, y = at(m, ns)
            out.append(f'  <circle cx="{x:.1f}" cy="{y:.1f}" r="3" fill="{colour}"/>')
        ky = top + 10 + 22 * i
        kx = left + pw + 20
        out.append(f'  <line x1="{kx}" y1="{ky}" x2="{kx + 30}" y2="{ky}" stroke="{colour}" '
                   f'stroke-width="2"{dash}/>')
        out.append(f'  <text x="{kx + 38}" y="{ky + 4}">{label}</text>')
    out.append("</svg>")
    print("\n".join(out))


def main():
    args = sys.argv[1:]
    table_only = args[:1] == ["--table"]
    if table_only:
        args = args[1:]
    if len(args) != 1:
        sys.exit("usage: draw_scenes.py [--table] <scene_bench.json> > scenes.svg")
    table = medians(args[0])
    if not table:
        sys.exit(f"draw_scenes.py: no medians in {args[0]} (run with --benchmark_repetitions)")
    if table_only:
        print_table(table)
    else:
        draw(table)


if __name__ == "__main__":
    main()
