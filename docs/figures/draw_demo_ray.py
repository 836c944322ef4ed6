#!/usr/bin/env python3
"""Draws the demo's ray in the x-z plane as SVG, from the report the program
prints: the unit circle, the incoming ray, the hit point, the normal there and
the reflected ray.

Usage: draw_demo_ray.py <path to raysphere> > docs/figures/demo-ray.svg
"""

import subprocess
import sys


def numbers(line):
    return [float(word) for word in line.split(":")[-1].split()]


def main():
    report = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout.splitlines()
    origin = numbers(report[0])
    direction = numbers(report[1])
    hit = numbers(report[3])
    reflected = numbers(report[5])

    # Step: the drawing's frame, 100 px to a unit, z upwards.
    left, top, scale = -1.6, 2.15, 100.0

    def at(x, z):
        return (x - left) * scale, (top - z) * scale

    def line(a, b, style):
        (x1, y1), (x2, y2) = at(*a), at(*b)
        return f'  <line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" {style}/>'

    def text(p, words, anchor="start", dx=0, dy=0):
        x, y = at(*p)
        return f'  <text x="{x + dx:.1f}" y="{y + dy:.1f}" text-anchor="{anchor}">{words}</text>'

    o = (origin[0], origin[2])
    p = (hit[0], hit[2])
    r = (reflected[0], reflected[2])
    cx, cy = at(0, 0)
    end = (p[0] + 1.25 * r[0], p[1] + 1.25 * r[1])
    normal_end = (p[0] * 1.55, p[1] * 1.55)
    ray = 'stroke="#c0392b" stroke-width="2.5" marker-end="url(#arrow-red)"'
    bounce = 'stroke="#1f6fb2" stroke-width="2.5" marker-end="url(#arrow-blue)"'
    out = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="520" height="350" viewBox="0 0 520 350" '
        'font-family="sans-serif" font-size="13">',
        '  <defs>',
        '    <marker id="arrow-red" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" markerHeight="7" '
        'orient="auto"><path d="M0,0 L10,5 L0,10 z" fill="#c0392b"/></marker>',
        '    <marker id="arrow-blue" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" markerHeight="7" '
        'orient="auto"><path d="M0,0 L10,5 L0,10 z" fill="#1f6fb2"/></marker>',
        '  </defs>',
        '  <rect width="520" height="350" fill="white"/>',
        line((-1.5, 0), (3.5, 0), 'stroke="#bbb"'),
        line((0, -1.2), (0, 2.1), 'stroke="#bbb"'),
        text((3.5, 0), "x", dx=-4, dy=16),
        text((0, 2.1), "z", dx=8, dy=10),
        f'  <circle cx="{cx:.1f}" cy="{cy:.1f}" r="{scale:.1f}" fill="#eef3f8" stroke="#555" stroke-width="1.5"/>',
        text((0, -1), "unit sphere (y = 0 section)", anchor="middle", dy=18),
        line((0, 0), normal_end, 'stroke="#777" stroke-width="1.5" stroke-dasharray="5,4"'),
        text(normal_end, "normal N = P", dx=6, dy=4),
        line(o, p, ray),
        line(p, end, bounce),
        f'  <circle cx="{at(*o)[0]:.1f}" cy="{at(*o)[1]:.1f}" r="4" fill="#c0392b"/>',
        f'  <circle cx="{at(*p)[0]:.1f}" cy="{at(*p)[1]:.1f}" r="4" fill="#222"/>',
        text(o, f"origin ({origin[0]:g}, {origin[1]:g}, {origin[2]:.6f})", anchor="end", dx=-2, dy=-12),
        text(o, f"direction ({direction[0]:g}, {direction[1]:g}, {direction[2]:g})", anchor="end", dx=-2, dy=42),
        text(p, f"hit point P = ({hit[0]:.6f}, {hit[1]:g}, {hit[2]:.6f})", dx=10, dy=22),
        text(end, f"reflected direction ({reflected[0]:.6f}, {reflected[1]:g}, {reflected[2]:g})", dx=10, dy=12),
        '</svg>',
    ]
    print("\n".join(out))


if __name__ == "__main__":
    main()
