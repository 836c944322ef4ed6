"""Each ray's own interval: t_min and t_max as arrays give, ray by ray, the bits of a call with that ray's
two numbers, over the array and the tree, for closest_hit and occluded, across blocks and threads."""

import dask
import dask.array as da
import numpy as np
import pytest

import raysphere
import raysphere.dask as rd
from reference import assert_bits, assert_hits_equal
from test_threads import scattered_rays, scene

inf, nan = np.float32(np.inf), np.float32(np.nan)
N = 4096 + 37  # two threads' worth, the second starting inside the first block
RAYS = scattered_rays(N, seed=21)
SPHERES = scene(48, seed=5)
TREE = raysphere.SphereTree(SPHERES)
T = raysphere.closest_hit(RAYS, SPHERES).t  # each ray's hit over the whole line ahead; inf where none


def up(t):
    return np.nextafter(t, inf)


def down(t):
    return np.nextafter(t, -inf)


# (name, t_min, t_max) of each kind of interval, from the ray's own hit t
KINDS = [
    ("ahead", lambda t: 0, lambda t: inf),
    ("ends_at_the_hit", lambda t: 0, lambda t: t),
    ("ends_just_past_the_hit", lambda t: 0, lambda t: up(t)),
    ("starts_at_the_hit", lambda t: t, lambda t: inf),
    ("just_around_the_hit", lambda t: down(t), lambda t: up(t)),
    ("slab", lambda t: 0.5, lambda t: 2.5),
    ("behind", lambda t: -inf, lambda t: 0),
    ("empty", lambda t: 2, lambda t: 2),
    ("reversed", lambda t: 3, lambda t: 1),
    ("nan_min", lambda t: nan, lambda t: inf),
    ("nan_max", lambda t: 0, lambda t: nan),
]


def intervals(kinds):
    """t_min and t_max (n,) float32, the kinds taken in turn ray by ray."""
    pick = np.arange(N) % len(kinds)
    t_min = np.array([kinds[k][1](T[i]) for i, k in enumerate(pick)], np.float32)
    t_max = np.array([kinds[k][2](T[i]) for i, k in enumerate(pick)], np.float32)
    return t_min, t_max


ROUTINES = {
    "closest_hit": lambda rays, *bounds, **kw: raysphere.closest_hit(rays, SPHERES, *bounds, **kw),
    "tree.closest_hit": lambda rays, *bounds, **kw: TREE.closest_hit(rays, *bounds, **kw),
    "occluded": lambda rays, *bounds, **kw: raysphere.occluded(rays, SPHERES, *bounds, **kw),
    "tree.occluded": lambda rays, *bounds, **kw: TREE.occluded(rays, *bounds, **kw),
}


def one_by_one(routine, t_min, t_max):
    """The routine ray by ray, each called with its two numbers: the reference."""
    answers = [routine(RAYS[i], float(t_min[i]), float(t_max[i])) for i in range(N)]
    if isinstance(answers[0], raysphere.Hits):
        return raysphere.Hits(*(np.stack(field) for field in zip(*answers)))
    return np.stack(answers)


def assert_same(actual, expected):
    if isinstance(expected, raysphere.Hits):
        assert_hits_equal(actual, expected)
    else:
        assert_bits(actual, expected)


@pytest.mark.parametrize("kinds", [[k] for k in KINDS] + [KINDS], ids=[k[0] for k in KINDS] + ["mixed"])
@pytest.mark.parametrize("name", ROUTINES)
def test_each_ray_over_its_own_interval(name, kinds):
    routine = ROUTINES[name]
    t_min, t_max = intervals(kinds)
    expected = one_by_one(routine, t_min, t_max)
    for threads in (1, 2):
        assert_same(routine(RAYS, t_min, t_max, threads=threads), expected)


def test_occluded_is_where_closest_hit_finds():
    t_min, t_max = intervals(KINDS)
    found = raysphere.closest_hit(RAYS, SPHERES, t_min, t_max).found
    assert found.any() and not found.all()
    assert_bits(raysphere.occluded(RAYS, SPHERES, t_min, t_max), found)
    assert_bits(TREE.occluded(RAYS, t_min, t_max), found)


GRID = RAYS[:120].reshape(3, 40, 6)
GRID_MAX = (np.arange(120, dtype=np.float32).reshape(3, 40) % 7) * np.float32(0.5)

# (name, t_max as given, t_max broadcast to the rays' leading shape (3, 40))
BROADCAST = [
    ("per_column", GRID_MAX[0], np.broadcast_to(GRID_MAX[0], (3, 40))),
    ("per_row", GRID_MAX[:, :1], np.broadcast_to(GRID_MAX[:, :1], (3, 40))),
    ("one_of_each_axis", GRID_MAX[:1, :1], np.full((3, 40), GRID_MAX[0, 0])),
    ("zero_d", np.array(GRID_MAX[0, 1]), np.full((3, 40), GRID_MAX[0, 1])),
    ("list", GRID_MAX.tolist(), GRID_MAX),
    ("byte_swapped", GRID_MAX.astype(">f4"), GRID_MAX),
    ("strided", np.repeat(GRID_MAX, 2, axis=1)[:, ::2], GRID_MAX),
]


@pytest.mark.parametrize("given, full", [b[1:] for b in BROADCAST], ids=[b[0] for b in BROADCAST])
@pytest.mark.parametrize("name", ROUTINES)
def test_bounds_broadcast_to_the_rays(name, given, full):
    routine = ROUTINES[name]
    expected = routine(GRID, np.zeros((3, 40), np.float32), np.ascontiguousarray(full))
    assert_same(routine(GRID, 0.0, given), expected)
    assert_same(routine(GRID, np.float32(0), given), expected)


@pytest.mark.parametrize("t_max, error, words", [
    (np.ones(3, np.float32), ValueError, ["t_max", "broadcastable", "(3, 40)", "(3,)"]),
    (np.ones((40, 1), np.float32), ValueError, ["t_max", "(3, 40)", "(40, 1)"]),
    (np.ones((2, 3, 40), np.float32), ValueError, ["t_max", "(3, 40)", "(2, 3, 40)"]),
    (np.ones((3, 40)), TypeError, ["t_max", "float64", "t_max.astype(np.float32)"]),
    (np.ones((3, 40), np.int32), TypeError, ["t_max", "int32"]),
    (np.ones((3, 40), bool), TypeError, ["t_max", "bool"]),
    (np.array(2.0), TypeError, ["t_max", "float64"]),  # an array, even 0-d: nothing cast silently
    ([[1, "x"]], TypeError, ["t_max", "numbers"]),
    ({"t": 1}, TypeError, ["t_max", "real number or a float32 array", "dict"]),
], ids=["too_short", "transposed", "more_axes", "float64", "int32", "bool", "zero_d_float64", "strings", "dict"])
@pytest.mark.parametrize("name", ROUTINES)
def test_bad_bounds(name, t_max, error, words):
    with pytest.raises(error) as raised:
        ROUTINES[name](GRID, 0.0, t_max)
    for word in words:
        assert word in str(raised.value), str(raised.value)


def test_the_extension_refuses_what_it_cannot_read():
    """raysphere._core, called directly, takes float32 values and C-contiguous float32 arrays (n,) only."""
    rays = np.ascontiguousarray(RAYS[:5])
    for t_max, error in [(0.1, ValueError), (np.ones(4, np.float32), ValueError), (np.ones(5), TypeError),
                         (np.ones(10, np.float32)[::2], TypeError), ("1", TypeError)]:
        with pytest.raises(error, match="t_max"):
            raysphere._core.occluded(rays, SPHERES, 0.0 if np.ndim(t_max) == 0 else np.zeros(5, np.float32),
                                     t_max, 1)


DASK_RAYS = RAYS[: 6 * 600].reshape(6, 600, 6)
DASK_MIN, DASK_MAX = (bound[: 6 * 600].reshape(6, 600) for bound in intervals(KINDS))


@pytest.mark.parametrize("t_min, t_max", [
    (da.from_array(DASK_MIN, chunks=(2, 600)), da.from_array(DASK_MAX, chunks=(3, 250))),  # chunked otherwise
    (DASK_MIN, DASK_MAX),  # numpy
    (0.0, da.from_array(DASK_MAX[0], chunks=100)),  # one per column, broadcast
], ids=["dask", "numpy", "broadcast"])
def test_dask_per_ray_bounds(t_min, t_max):
    rays = da.from_array(DASK_RAYS, chunks=(2, 200, 6))
    in_numpy = [b.compute() if isinstance(b, da.Array) else b for b in (t_min, t_max)]
    expected = raysphere.closest_hit(DASK_RAYS, SPHERES, *in_numpy)
    hits = rd.closest_hit(rays, SPHERES, t_min, t_max)
    assert hits.t.chunks == rays.chunks[:2]
    (computed,) = dask.compute(hits, scheduler="threads", num_workers=2)
    assert_hits_equal(computed, expected)
    found = rd.occluded(rays, SPHERES, t_min, t_max, threads=2)
    assert found.chunks == rays.chunks[:2]
    assert_bits(found.compute(), expected.found)


def test_dask_bad_bounds():
    rays = da.from_array(DASK_RAYS, chunks=(2, 200, 6))
    with pytest.raises(ValueError, match=r"t_max must be broadcastable to the rays' leading shape \(6, 600\)"):
        rd.closest_hit(rays, SPHERES, t_max=da.ones((600, 1), dtype=np.float32))
    with pytest.raises(TypeError, match=r"t_min must be a float32 array, got dtype float64.*t_min.astype"):
        rd.occluded(rays, SPHERES, t_min=da.zeros((6, 600)))
    with pytest.raises(TypeError, match=r"t_max .*got dtype int64"):
        rd.occluded(rays, SPHERES, t_max=np.ones(600, np.int64))
