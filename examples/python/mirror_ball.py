#!/usr/bin/env python3
"""The demo's ray, then a mirror ball, with numpy and raysphere: a first lesson.

    examples/python/mirror_ball.py

1. One ray, the one the raysphere program traces: its report, then the same
   numbers from the functions, to the bit.
2. Many rays at once: a camera looks at the unit sphere, a mirror. Each ray
   that hits it is reflected; the reflected direction picks what the ball
   mirrors (sky above, a checkered floor below), drawn in characters.
"""

import numpy as np

import raysphere

# 1. The demo's ray: from (3, 0, 0.70710677) along (-1, 0, 0).
ray = np.array([3.0, 0.0, 0.70710677, -1.0, 0.0, 0.0], dtype=np.float32)
print(raysphere.report(ray))

point, found = raysphere.intersect_sphere(ray)
reflected, _ = raysphere.reflect_on_sphere(ray)
print("found:", bool(found))
print("point:", point, "bits:", [f"{b:08x}" for b in point.view(np.uint32)])
print("leaves along:", reflected[3:], "(x is 1.3435886e-07, printed as 0.000000 above)")
print()

# 2. A mirror ball. The camera at z = -4 looks along +z through a grid of pixels.
width, height = 64, 32
x = (np.arange(width) + 0.5) / width * 2.4 - 1.2  # a character is about twice as tall as wide
y = 1.2 - (np.arange(height) + 0.5) / height * 2.4
direction = np.stack(np.broadcast_arrays(x[None, :], y[:, None], 4.0), axis=-1)
origin = np.broadcast_to([0.0, 0.0, -4.0], direction.shape)
rays = np.concatenate([origin, direction], axis=-1).astype(np.float32)  # (32, 64, 6): any leading shape

out, hit = raysphere.reflect_on_sphere(rays)  # out (32, 64, 6), hit (32, 64); NaN where hit is False
d = out[..., 3:]
# What a reflected ray sees: the sky above (brighter higher up), a floor at y = -2 below.
up = d[..., 1] / np.linalg.norm(d, axis=-1)
t_floor = (-2.0 - out[..., 1]) / d[..., 1]
floor_x, floor_z = out[..., 0] + t_floor * d[..., 0], out[..., 2] + t_floor * d[..., 2]
checker = (np.floor(floor_x / 2) + np.floor(floor_z / 2)) % 2 == 0

picture = np.full((height, width), " ")
picture[hit & (up >= 0)] = np.array(list(".:-=+*#%@"))[np.clip((up[hit & (up >= 0)] * 9).astype(int), 0, 8)]
picture[hit & (up < 0)] = np.where(checker[hit & (up < 0)], "#", ".")
print("\n".join("".join(row) for row in picture))
print(f"\n{hit.sum()} of {hit.size} rays hit the ball; count_intersections says 2 for",
      (raysphere.count_intersections(rays) == 2).sum(), "of them.")
