"""One miss rule for every batch the module returns: where nothing is found, t = +inf, every point, normal
and ray is the NaN 0x7FC00000, index = -1 and found = False; checked by bits, on rays over several
blocks and threads, under intervals that leave some rays nothing."""

import dask
import numpy as np
import pytest

import raysphere
import raysphere.dask as rd
from reference import INF_BITS, NAN_BITS, bits
from test_threads import scattered_rays, scene

BLOCK = 4096  # the module's block of rays: the misses in every block are written
N = 2 * BLOCK + 37
SPHERES = scene(64)
TREE = raysphere.SphereTree(SPHERES)


def rays():
    out = scattered_rays(N, seed=5)
    out[::97, 1] = np.nan  # a NaN origin: never a hit
    out[1::89, 3:] = 0  # no direction: never a hit
    return out


RAYS = rays()


def fields(result):
    """A routine's result as {field: array} with its found flags."""
    if isinstance(result, raysphere.Hits):
        return result._asdict()
    if isinstance(result, tuple):
        records, found = result
        return {"records": records, "found": found}
    return {"found": result}


def routines(t_min, t_max):
    hits = raysphere.closest_hit(RAYS, SPHERES, t_min, t_max, threads=2)
    grid = [np.reshape(b, (3, -1)) if np.ndim(b) else b for b in (t_min, t_max)]  # dask's rays are (3, n/3)
    return {
        "intersect_sphere": raysphere.intersect_sphere(RAYS, threads=2),
        "intersect_from_surface": raysphere.intersect_from_surface(RAYS, threads=2),
        "reflect_on_sphere": raysphere.reflect_on_sphere(RAYS, threads=2),
        "reflect_from_surface": raysphere.reflect_from_surface(RAYS, threads=2),
        "closest_hit": hits,
        "tree.closest_hit": TREE.closest_hit(RAYS, t_min, t_max, threads=2),
        "tree.occluded": TREE.occluded(RAYS, t_min, t_max, threads=2),
        "occluded": raysphere.occluded(RAYS, SPHERES, t_min, t_max, threads=2),
        "reflect_at": (raysphere.reflect_at(RAYS, hits, threads=2), hits.found),
        "hits.select": hits.select(np.arange(N) % 3 == 0),
        "dask.closest_hit": dask.compute(rd.closest_hit(RAYS.reshape(3, -1, 6), SPHERES, *grid),
                                         scheduler="sync")[0],
        "dask.occluded": rd.occluded(RAYS.reshape(3, -1, 6), SPHERES, *grid).compute(scheduler="sync"),
    }


# (t_min, t_max): the whole line ahead, a slab that leaves many rays nothing, empty and NaN intervals
INTERVALS = [(0.0, np.inf), (0.5, 2.5), (3.0, 1.0), (np.nan, np.inf), (0.0, np.nan)]
# and each ray its own, those in turn
PER_RAY = tuple(np.resize(np.array(bound, np.float32), N) for bound in zip(*INTERVALS))


@pytest.mark.parametrize("t_min, t_max", INTERVALS + [PER_RAY],
                         ids=["ahead", "slab", "empty", "nan_min", "nan_max", "per_ray"])
def test_every_miss_is_written_the_same(t_min, t_max):
    for name, result in routines(t_min, t_max).items():
        out = fields(result)
        missed = ~out.pop("found")
        assert missed.any(), name
        for field, values in out.items():
            values = values[missed]
            if field == "index":
                assert (values == -1).all(), (name, field)
            else:
                expected = INF_BITS if field == "t" else NAN_BITS
                assert (bits(values) == expected).all(), (name, field)

