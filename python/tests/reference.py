"""The C++ reference vectors of tests/data, read into numpy arrays, and bit comparisons.

tests/reference/generate_unit_sphere_vectors.py and generate_spheres_vectors.py
write the files and document their lines; tests/unit_sphere/vectors.hpp and
tests/spheres/vectors.hpp read them for the C++ tests. A float is its bits in
hexadecimal; a routine that finds nothing has one '-' per float of its record,
which is read here as the module's miss value (NaN 0x7FC00000, t = inf).
"""

from __future__ import annotations

import functools
import os
from pathlib import Path
from typing import Dict, List

import numpy as np

DATA = Path(os.environ.get("RAYSPHERE_TEST_DATA", Path(__file__).resolve().parents[2] / "tests" / "data"))

NAN_BITS = 0x7FC00000
INF_BITS = 0x7F800000


def floats(tokens: List[str]) -> np.ndarray:
    """Hexadecimal float bits, '-' read as the miss NaN, as float32."""
    return np.array([NAN_BITS if t == "-" else int(t, 16) for t in tokens], dtype=np.uint32).view(np.float32)


def bits(array) -> np.ndarray:
    """The bits of a float32 array, to compare NaNs and signed zeros too."""
    array = np.asarray(array)
    assert array.dtype == np.float32, array.dtype
    return array.view(np.uint32)


def assert_bits(actual, expected) -> None:
    actual = np.asarray(actual)
    expected = np.asarray(expected)
    assert actual.shape == expected.shape, (actual.shape, expected.shape)
    assert actual.dtype == expected.dtype, (actual.dtype, expected.dtype)
    if actual.size == 0:  # nothing to compare, and no rows to reshape into
        return
    if actual.dtype == np.float32:
        actual, expected = bits(actual), bits(expected)
    differ = np.flatnonzero((actual != expected).reshape(actual.shape[0] if actual.ndim else 1, -1).any(axis=1))
    assert differ.size == 0, f"{differ.size} rows differ, the first at row {differ[0]}"


def assert_hits_equal(actual, expected) -> None:
    for field in ("t", "point", "normal", "index", "found"):
        assert_bits(getattr(actual, field), getattr(expected, field))


@functools.lru_cache(maxsize=None)
def unit_vectors() -> Dict[str, np.ndarray]:
    """unit_sphere_vectors.txt: each ray and what each unit-sphere routine gives for it."""
    rays, counts = [], []
    columns: Dict[str, list] = {k: [] for k in ("hit", "point", "reflected", "out", "surface_hit",
                                                 "surface_point", "surface_reflected", "surface_out")}
    for line in (DATA / "unit_sphere_vectors.txt").read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        f = [part.split() for part in line.split("|")]
        rays.append(floats(f[0][:6]))
        counts.append(int(f[1][1]))
        columns["hit"].append(f[2][0] == "1")
        columns["point"].append(floats(f[2][1:]))
        columns["reflected"].append(f[4][0] == "1")
        columns["out"].append(floats(f[4][1:]))
        columns["surface_hit"].append(f[5][0] == "1")
        columns["surface_point"].append(floats(f[5][1:]))
        columns["surface_reflected"].append(f[6][0] == "1")
        columns["surface_out"].append(floats(f[6][1:]))
    table = {k: np.array(v) for k, v in columns.items()}
    table["rays"] = np.array(rays)
    table["count"] = np.array(counts, dtype=np.int32)
    return table



@functools.lru_cache(maxsize=None)
def sphere_vectors():
    """spheres_vectors.txt: the i lines (one ray, one sphere) and the scenes with their c lines."""
    singles: Dict[str, list] = {k: [] for k in ("rays", "spheres", "t_min", "t_max", "found", "t", "point",
                                                 "normal", "reflected")}
    scenes = []
    for line in (DATA / "spheres_vectors.txt").read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        kind, rest = line.split(" ", 1)
        f = [part.split() for part in rest.split("|")]
        if kind == "scene":
            scenes.append({"spheres": floats(f[0]).reshape(-1, 4), "lines": []})
        elif kind == "i":
            ray, sphere, t_min, t_max = floats(f[0][:6]), floats(f[0][6:10]), *floats(f[0][10:12])
            found = f[1][0] == "1"
            values = floats(f[1][1:])
            singles["rays"].append(ray)
            singles["spheres"].append(sphere)
            singles["t_min"].append(t_min)
            singles["t_max"].append(t_max)
            singles["found"].append(found)
            singles["t"].append(values[0] if found else np.float32(np.inf))
            singles["point"].append(values[1:4])
            singles["normal"].append(values[4:7])
            singles["reflected"].append(floats(f[2]))
        elif kind == "c":
            tokens = f[1]
            found = tokens[0] == "1"
            values = floats(tokens[2:]) if found else floats(tokens[1:])
            scenes[-1]["lines"].append({
                "ray": floats(f[0][:6]), "t_min": floats(f[0][6:7])[0], "t_max": floats(f[0][7:8])[0],
                "found": found, "index": int(tokens[1]) if found else -1,
                "t": values[0] if found else np.float32(np.inf), "point": values[1:4], "normal": values[4:7],
            })
    return {k: np.array(v) for k, v in singles.items()}, scenes
