#!/usr/bin/env python3
"""Draws the time per ray of the sphere tree, the array loop and Embree 3's BVH
against the number of spheres as SVG, log-log, one panel per ray set, from the
JSON tree_bench writes; with --table, prints the Markdown table of the same
figures instead, with the tree's ratio to Embree's best call and the crossover
where the tree overtakes the loop.

Usage: draw_tree.py [--table] <tree_bench.json> > docs/figures/tree.svg
where the JSON is what `build/bench/bench/tree_bench --json <path>` writes.
"""

import json
import math
import sys

# (key, label, colour, dashed)
ROUTINES = [
    ("tree", "SphereTree closest_hit, batch", "#1f5fa8", False),
    ("tree_one", "SphereTree closest_hit, one ray", "#1f5fa8", True),
    ("loop_bat", "array closest_hit, batch", "#d0541c", False),
    ("loop_one", "array closest_hit, one ray", "#d0541c", True),
    ("embree16", "Embree 3 BVH, rtcIntersect16", "#2e8b57", False),
    ("embree1", "Embree 3 BVH, rtcIntersect1", "#2e8b57", True),
]
SETS = ["camera", "scattered"]
# geometry/tree/tree_data.hpp: up to this many spheres the tree answers its batches through the array's.
ARRAY_CROSSOVER = 256


def load(path):
    with open(path) as source:
        return json.load(source)


def number(row, key):
    value = row.get(key)
    return None if value is None or (isinstance(value, float) and math.isnan(value)) else value


def table(rows):
    print("| spheres | rays | tree batch | tree one-ray | loop one-ray | loop batch | rtcIntersect1 | rtcIntersect16 "
          "| batch / Embree's best | one-ray / Embree's best | occluded | rtcOccluded16 | occluded / Embree |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        cells = []
        for key in ("tree", "tree_one", "loop_one", "loop_bat", "embree1", "embree16"):
            value = number(row, key)
            cells.append("–" if value is None else f"{value:.1f}")
        best = min(v for v in (number(row, "embree1"), number(row, "embree16")) if v is not None)
        occ = row["occluded"] / row["emb_occ16"]
        print(f"| {row['spheres']:,} | {row['rays']} | " + " | ".join(cells) +
              f" | {row['tree'] / best:.2f} | {row['tree_one'] / best:.2f}"
              f" | {row['occluded']:.1f} | {row['emb_occ16']:.1f} | {occ:.2f} |")
    print()
    # The batch's time split: each stage is timed with those before it.
    print("| spheres | rays | set-up | nodes | leaves' box tests and float filter | exact roots and hits "
          "| set-up and nodes / Embree's best | leaves per ray |")
    print("|---|---|---|---|---|---|---|---|")
    for row in rows:
        stages = [number(row, key) for key in ("set_up", "nodes", "filter")]
        if None in stages:
            continue
        set_up, nodes, filtered = stages
        best = min(v for v in (number(row, "embree1"), number(row, "embree16")) if v is not None)
        print(f"| {row['spheres']:,} | {row['rays']} | {set_up:.1f} | {nodes - set_up:.1f} | "
              f"{filtered - nodes:.1f} | {row['tree'] - filtered:.1f} | {nodes / best:.2f} | "
              f"{row['leaves_per_ray']:.1f} |")
    print()
    print("| spheres | tree build, ms | Embree set-up + rtcCommitScene, ms | ratio | bytes the tree keeps per sphere |")
    print("|---|---|---|---|---|")
    for row in rows:
        if row["rays"] != "camera":
            continue
        print(f"| {row['spheres']:,} | {row['build_ms']:.3f} | {row['embree_build_ms']:.3f} | "
              f"{row['build_ms'] / row['embree_build_ms']:.2f} | {row['bytes_per_sphere']:.1f} |")
    print()
    # Up to the crossover (256 spheres) the tree's batch is the array's own.
    for name in SETS:
        loop = [(r["spheres"], r["loop_bat"], r["tree"]) for r in rows
                if r["rays"] == name and "loop_bat" in r and r["spheres"] > ARRAY_CROSSOVER]
        faster = [m for m, l, t in loop if t < l]
        print(f"{name}: above {ARRAY_CROSSOVER} spheres, the tree's own batch beats the array batch from "
              f"{faster[0]:,} spheres" if faster else
              f"{name}: above {ARRAY_CROSSOVER} spheres, the array batch is faster at every size measured")


def svg(rows):
    width, height, margin = 900, 400, 60
    panel = (width - 3 * margin) / 2
    xs = sorted({r["spheres"] for r in rows})
    values = [number(r, k) for r in rows for k, *_ in ROUTINES]
    values = [v for v in values if v]
    lo, hi = math.log10(min(values)) - 0.1, math.log10(max(values)) + 0.1
    x_lo, x_hi = math.log10(xs[0]), math.log10(xs[-1])
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" font-family="sans-serif" '
           f'font-size="11">', f'<rect width="{width}" height="{height}" fill="white"/>']
    for p, name in enumerate(SETS):
        left = margin + p * (panel + margin)
        top, bottom = 30, height - 110

        def px(m):
            return left + (math.log10(m) - x_lo) / (x_hi - x_lo) * panel

        def py(v):
            return bottom - (math.log10(v) - lo) / (hi - lo) * (bottom - top)

        out.append(f'<text x="{left + panel / 2}" y="18" text-anchor="middle" font-weight="bold">{name} rays</text>')
        out.append(f'<rect x="{left}" y="{top}" width="{panel}" height="{bottom - top}" fill="none" stroke="#888"/>')
        for e in range(math.ceil(lo), math.floor(hi) + 1):
            y = py(10 ** e)
            out.append(f'<line x1="{left}" x2="{left + panel}" y1="{y:.1f}" y2="{y:.1f}" stroke="#eee"/>')
            out.append(f'<text x="{left - 4}" y="{y + 4:.1f}" text-anchor="end">{10 ** e:g}</text>')
        for m in xs:
            out.append(f'<text x="{px(m):.1f}" y="{bottom + 14}" text-anchor="middle">{m:,}</text>')
        out.append(f'<text x="{left + panel / 2}" y="{bottom + 30}" text-anchor="middle">spheres</text>')
        out.append(f'<text x="{left - 40}" y="{(top + bottom) / 2}" transform="rotate(-90 {left - 40} '
                   f'{(top + bottom) / 2})" text-anchor="middle">ns per ray</text>')
        for key, label, colour, dashed in ROUTINES:
            points = [(px(r["spheres"]), py(number(r, key))) for r in rows if r["rays"] == name and number(r, key)]
            if len(points) < 2:
                continue
            path = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
            dash = ' stroke-dasharray="5,3"' if dashed else ""
            out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"{dash}/>')
    for i, (key, label, colour, dashed) in enumerate(ROUTINES):
        x = margin + (i % 3) * 280
        y = height - 50 + (i // 3) * 18
        dash = ' stroke-dasharray="5,3"' if dashed else ""
        out.append(f'<line x1="{x}" x2="{x + 30}" y1="{y}" y2="{y}" stroke="{colour}" stroke-width="2"{dash}/>')
        out.append(f'<text x="{x + 36}" y="{y + 4}">{label}</text>')
    out.append("</svg>")
    print("\n".join(out))


def main():
    args = sys.argv[1:]
    as_table = "--table" in args
    args = [a for a in args if a != "--table"]
    rows = load(args[0])
    table(rows) if as_table else svg(rows)


if __name__ == "__main__":
    main()
