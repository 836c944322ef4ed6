#!/usr/bin/env python3
"""Draws the point errors the accuracy check measured as SVG: per group of rays,
the cumulative share of hits against the error in ulps (log scale), one curve
for raysphere and one for the textbook float routine.

Usage: draw_accuracy.py <histogram.json> > docs/figures/accuracy.svg
where the JSON is what `check_sphere_accuracy.py --textbook --histogram` writes.
"""

import json
import math
import sys

COLOURS = {"raysphere": "#1f5fa8", "textbook": "#d0541c"}
LABELS = {"raysphere": "raysphere (double, rounded once)", "textbook": "textbook float, half-b"}
TITLES = {
    "camera": "Camera rays at the unit sphere",
    "far": "Small spheres 10² to 10⁶ from the origin",
    "grazing": "Grazing rays, 10⁻⁷ to 10⁻² of r from the edge",
    "scenes": "Random scenes of 1 to 16 spheres (closest_hit)",
}
DECADES = (-3, 6)  # the x axis, 10^-3 to 10^6 ulps


def cumulative(edges, counts, hits):
    """(error, share of hits with an error up to it) at each bin edge."""
    total, points = 0, []
    for edge, count in zip(edges, counts):
        total += count
        points.append((edge, total / hits))
    return points


def number(x):
    return "%g" % x if 1e-3 <= x < 1e4 else "1e%d" % round(math.log10(x))


def panel(out, data, group, left, top, width, height):
    lo, hi = DECADES

    def at(err, share):
        x = left + (math.log10(max(err, 10.0**lo)) - lo) / (hi - lo) * width
        return x, top + (1 - share) * height

    # Step: frame, grid and ticks.
    out.append(f'  <rect x="{left}" y="{top}" width="{width}" height="{height}" fill="none" stroke="#888"/>')
    for k in range(lo, hi + 1):
        x, _ = at(10.0**k, 0)
        out.append(f'  <line x1="{x:.1f}" y1="{top}" x2="{x:.1f}" y2="{top + height}" stroke="#e4e4e4"/>')
        out.append(f'  <text x="{x:.1f}" y="{top + height + 15}" text-anchor="middle">{number(10.0**k)}</text>')
    for share in (0.25, 0.5, 0.75, 1.0):
        _, y = at(1, share)
        out.append(f'  <line x1="{left}" y1="{y:.1f}" x2="{left + width}" y2="{y:.1f}" stroke="#e4e4e4"/>')
    for share in (0.0, 0.5, 1.0):
        _, y = at(1, share)
        out.append(f'  <text x="{left - 5}" y="{y + 4:.1f}" text-anchor="end">{share * 100:.0f}%</text>')
    for err, name in ((0.5, "0.5"), (1.0, "1 ulp")):
        x, _ = at(err, 0)
        out.append(f'  <line x1="{x:.1f}" y1="{top}" x2="{x:.1f}" y2="{top + height}" stroke="#555" '
                   'stroke-dasharray="3,3"/>')
    # Step: one curve per routine.
    notes = []
    for routine in ("raysphere", "textbook"):
        if routine not in data:
            continue
        series = data[routine][group]
        points = cumulative(data["edges"], series["counts"], series["hits"])
        path = " ".join(("M" if i == 0 else "L") + "%.1f,%.1f" % at(e, s) for i, (e, s) in enumerate(points))
        out.append(f'  <path d="{path}" fill="none" stroke="{COLOURS[routine]}" stroke-width="2"/>')
        lost = series["missed"] + series["other_sphere"]
        if lost or series["false_hits"]:
            note = f'{routine}: {lost:,} of {series["hits"] + lost:,} hits missed'
            if series["other_sphere"]:
                note += f' ({series["other_sphere"]:,} on another sphere)'
            notes += [f'and {series["false_hits"]:,} found where there is none', note]
    title = TITLES.get(group, data["titles"][group])
    out.append(f'  <text x="{left}" y="{top - 8 - 15 * len(notes)}" font-weight="bold">{title}</text>')
    for i, note in enumerate(notes):
        out.append(f'  <text x="{left}" y="{top - 8 - 15 * i}" font-size="11" fill="#555">{note}</text>')


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw_accuracy.py <histogram.json> > accuracy.svg")
    with open(sys.argv[1]) as source:
        data = json.load(source)

    # Step: the page, a 2 x 2 grid of panels.
    width, height = 960, 760
    pw, ph = 380, 230
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="12">',
        f'  <rect width="{width}" height="{height}" fill="white"/>',
        '  <text x="20" y="28" font-size="15">Point error of each hit in ulps of max(|P|, r), log scale: '
        'share of hits with at most that error</text>',
    ]
    for i, routine in enumerate(r for r in ("raysphere", "textbook") if r in data):
        x = 20 + 330 * i
        out.append(f'  <line x1="{x}" y1="50" x2="{x + 30}" y2="50" stroke="{COLOURS[routine]}" stroke-width="3"/>')
        out.append(f'  <text x="{x + 38}" y="54">{LABELS[routine]}</text>')
    for i, group in enumerate(data["groups"]):
        left = 70 + (i % 2) * (pw + 90)
        top = 120 + (i // 2) * (ph + 105)
        panel(out, data, group, left, top, pw, ph)
    out.append(f'  <text x="{width / 2:.0f}" y="{height - 12}" text-anchor="middle">error in ulps '
               '(dashed: 0.5 and 1 ulp)</text>')
    out.append("</svg>")
    print("\n".join(out))


if __name__ == "__main__":
    main()
