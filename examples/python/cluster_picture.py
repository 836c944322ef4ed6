#!/usr/bin/env python3
"""Trace a scene of a million small spheres on a Dask cluster and write a PNG.

    examples/python/cluster_picture.py                       # a LocalCluster of 2 worker processes
    examples/python/cluster_picture.py --scheduler HOST:8786 # an existing cluster
    examples/python/cluster_picture.py --picture depth --spheres 100000 --width 320 --height 180

The camera's rays are made on the workers, row by row, from the pixel indices;
raysphere.dask.closest_hit traces them (each worker builds the scene's tree
once) and the workers turn the hits into pixels, so only the spheres go out
and only the picture comes back. A progress bar follows the tasks. The bits of
every hit, and so the bytes of the PNG, are the same for any cluster.
Needs python3-dask, python3-distributed and python3-png (Debian).
"""

import argparse
import math
import sys

import dask
import dask.array as da
import numpy as np
import png
from distributed import Client, LocalCluster, progress

import raysphere
import raysphere.dask

GROUND = 1000.0


def make_scene(count, seed=2024):
    """A ground sphere, three large ones and `count` small spheres resting on the ground."""
    rng = np.random.default_rng(seed)
    side = max(1, math.ceil(math.sqrt(count)))
    spacing = 60.0 / side
    cells = np.arange(side * side)[:count]
    x = (cells % side - side / 2 + rng.uniform(0.1, 0.9, count)) * spacing
    z = (cells // side - side / 2 + rng.uniform(0.1, 0.9, count)) * spacing
    radius = spacing * rng.uniform(0.2, 0.45, count)
    large = np.array([[-4.0, 0.0, 1.0], [0.0, 0.0, 1.0], [4.0, 0.0, 1.0]])
    clear = np.min(np.hypot(x[:, None] - large[:, 0], z[:, None] - large[:, 1]), axis=1) > 1.1
    radius = np.where(clear, radius, 0.0)  # a sphere of radius 0 is never hit: the count stays exact
    xs = np.concatenate([[0.0], large[:, 0], x])
    zs = np.concatenate([[0.0], large[:, 1], z])
    rs = np.concatenate([[GROUND], large[:, 2], radius])
    reach = GROUND + rs[1:]
    ys = np.concatenate([[-GROUND], np.sqrt(reach * reach - xs[1:] ** 2 - zs[1:] ** 2) - GROUND])
    return np.stack([xs, ys, zs, rs], axis=1).astype(np.float32)


def camera_rays(rows, width, height):
    """Rays (len(rows), width, 6) float32 through the pixels of the given rows."""
    eye = np.array([0.0, 3.2, -10.0])
    ahead = np.array([0.0, -2.6, 12.0])
    ahead /= np.linalg.norm(ahead)
    right = np.cross([0.0, 1.0, 0.0], ahead)
    right /= np.linalg.norm(right)
    up = np.cross(ahead, right)
    half = math.tan(math.radians(35.0) / 2)
    u = ((np.arange(width) + 0.5) / width * 2 - 1) * half * width / height
    v = (1 - (rows + 0.5) / height * 2) * half
    direction = ahead + u[None, :, None] * right + v[:, None, None] * up
    origin = np.broadcast_to(eye, direction.shape)
    return np.concatenate([origin, direction], axis=-1).astype(np.float32)


def rows_of_rays(block, width, height):
    return camera_rays(block, width, height)


def shade(t, normal, found, picture):
    """RGB bytes: the normal's direction, or the depth, with a sky where nothing is hit.
    t and found have a last axis of 1, beside the normal's 3."""
    if picture == "normal":
        color = (normal * 0.5 + 0.5) * 255.0
    else:
        color = np.repeat(255.0 / (1.0 + t / 8.0), 3, axis=-1)
    sky = np.array([170.0, 200.0, 235.0])
    color = np.where(found, color, sky)
    return np.clip(np.rint(color), 0, 255).astype(np.uint8)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--scheduler", help="address of an existing Dask scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=2, help="LocalCluster worker processes (default 2)")
    parser.add_argument("--spheres", type=int, default=1_000_000, help="small spheres (default 10^6)")
    parser.add_argument("--width", type=int, default=640)
    parser.add_argument("--height", type=int, default=360)
    parser.add_argument("--rows", type=int, default=16, help="picture rows per task (default 16)")
    parser.add_argument("--picture", choices=["normal", "depth"], default="normal")
    parser.add_argument("--output", default="spheres.png")
    args = parser.parse_args(argv)

    spheres = make_scene(args.spheres)
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        # Dask starts its workers with MALLOC_TRIM_THRESHOLD_=65536, under which glibc maps every large
        # array afresh and faults its pages in: without it a chunk's arrays reuse freed memory.
        environ = dask.config.get("distributed.nanny.pre-spawn-environ")
        environ = {name: value for name, value in environ.items() if name != "MALLOC_TRIM_THRESHOLD_"}
        with dask.config.set({"distributed.nanny.pre-spawn-environ": environ}):
            cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, dashboard_address=None)
        client = Client(cluster)
    print(f"{len(spheres)} spheres, {args.width}x{args.height} rays, on {client}", file=sys.stderr)

    rows = da.arange(args.height, chunks=args.rows)
    rays = rows.map_blocks(rows_of_rays, args.width, args.height, dtype=np.float32, new_axis=[1, 2],
                           chunks=(rows.chunks[0], (args.width,), (6,)))
    hits = raysphere.dask.closest_hit(rays, spheres)
    pixels = da.map_blocks(shade, hits.t[..., None], hits.normal, hits.found[..., None], args.picture,
                           dtype=np.uint8, chunks=hits.normal.chunks)

    future = client.compute(pixels)
    progress(future)
    image = future.result()
    print(file=sys.stderr)
    with open(args.output, "wb") as file:
        png.Writer(args.width, args.height, greyscale=False).write(file, image.reshape(args.height, -1))
    print(f"wrote {args.output}", file=sys.stderr)
    client.close()


if __name__ == "__main__":
    main()
