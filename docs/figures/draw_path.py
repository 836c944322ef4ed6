#!/usr/bin/env python3
"""Draws a path of bounces inside the unit sphere as SVG, from the points the
paths example prints (bounce number, x, y, z per line), in the x-y plane.

Usage: <build>/examples/paths/paths | draw_path.py > docs/figures/path.svg
"""

import sys


def main():
    points = [[float(w) for w in line.split()[1:3]] for line in sys.stdin if line.strip()]

    # Step: the drawing's frame, 150 px to a unit, y upwards.
    half, scale = 1.15, 150.0

    def at(x, y):
        return (x + half) * scale, (half - y) * scale

    size = 2 * half * scale
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size:.0f}" height="{size:.0f}" '
        f'viewBox="0 0 {size:.0f} {size:.0f}" font-family="sans-serif" font-size="13">',
        f'  <rect width="{size:.0f}" height="{size:.0f}" fill="white"/>',
        f'  <circle cx="{at(0, 0)[0]:.1f}" cy="{at(0, 0)[1]:.1f}" r="{scale:.1f}" fill="none" '
        'stroke="#888" stroke-width="1.5"/>',
    ]
    path = " ".join(("M" if i == 0 else "L") + "%.2f,%.2f" % at(x, y) for i, (x, y) in enumerate(points))
    out.append(f'  <path d="{path}" fill="none" stroke="#1f5fa8" stroke-width="1"/>')
    for x, y in points:
        cx, cy = at(x, y)
        out.append(f'  <circle cx="{cx:.2f}" cy="{cy:.2f}" r="2.5" fill="#d0541c"/>')
    sx, sy = at(*points[0])
    out.append(f'  <text x="{sx - 6:.1f}" y="{sy - 8:.1f}" text-anchor="end">start (1, 0, 0)</text>')
    out.append(f'  <text x="10" y="20">{len(points) - 1} bounces inside the unit sphere, plane z = 0</text>')
    out.append("</svg>")
    print("\n".join(out))


if __name__ == "__main__":
    main()
