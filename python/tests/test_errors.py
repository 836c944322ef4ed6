"""Bad input: a clear error naming the argument, and nothing cast or truncated silently.
Accepted conversions: lists and tuples, non-contiguous and byte-swapped float32."""

import numpy as np
import pytest

import raysphere
from reference import assert_bits, assert_hits_equal

RAYS = np.array([[0, 0, -5, 0, 0, 1], [0, 0.5, -5, 0, 0, 1], [0, 2, -5, 0, 0, 1]], dtype=np.float32)
SPHERES = np.array([[0, 0, 0, 1], [0, 0, 3, 2]], dtype=np.float32)
TREE = raysphere.SphereTree(SPHERES)
HITS = raysphere.closest_hit(RAYS, SPHERES)

CALLS = {
    "count_intersections": lambda rays=RAYS, **kw: raysphere.count_intersections(rays, **kw),
    "intersect_sphere": lambda rays=RAYS, **kw: raysphere.intersect_sphere(rays, **kw),
    "reflect_from_surface": lambda rays=RAYS, **kw: raysphere.reflect_from_surface(rays, **kw),
    "closest_hit": lambda rays=RAYS, spheres=SPHERES, **kw: raysphere.closest_hit(rays, spheres, **kw),
    "tree.closest_hit": lambda rays=RAYS, **kw: TREE.closest_hit(rays, **kw),
    "tree.occluded": lambda rays=RAYS, **kw: TREE.occluded(rays, **kw),
    "occluded": lambda rays=RAYS, spheres=SPHERES, **kw: raysphere.occluded(rays, spheres, **kw),
    "reflect_at": lambda rays=RAYS, hits=HITS, **kw: raysphere.reflect_at(rays, hits, **kw),
}

# (call, arguments, error, words the message must hold)
BAD = [
    ("closest_hit", dict(rays=RAYS.astype(np.float64)), TypeError, ["rays", "float64", ".astype(np.float32)"]),
    ("count_intersections", dict(rays=RAYS.astype(np.float16)), TypeError, ["rays", "float16", ".astype(np.float32)"]),
    ("tree.occluded", dict(rays=RAYS.astype(np.int32)), TypeError, ["rays", "int32"]),
    ("closest_hit", dict(spheres=SPHERES.astype(np.float64)), TypeError, ["spheres", "float64", ".astype(np.float32)"]),
    ("intersect_sphere", dict(rays=RAYS[:, :5]), ValueError, ["rays", "(..., 6)", "(3, 5)"]),
    ("closest_hit", dict(rays=RAYS.reshape(-1)), ValueError, ["rays", "(..., 6)", "(18,)"]),
    ("closest_hit", dict(rays=np.float32(1)), ValueError, ["rays", "(..., 6)", "()"]),
    ("closest_hit", dict(spheres=SPHERES.reshape(-1)), ValueError, ["spheres", "(m, 4)", "(8,)"]),
    ("closest_hit", dict(spheres=SPHERES[None]), ValueError, ["spheres", "(m, 4)", "(1, 2, 4)"]),
    ("closest_hit", dict(rays=[[0, 0, "x", 0, 0, 1]]), TypeError, ["rays", "numbers"]),
    ("closest_hit", dict(rays=[[0, 0, -5, 0, 0, 1e39]]), ValueError, ["rays", "1e+39", "overflows float32"]),
    ("closest_hit", dict(spheres=TREE), TypeError, ["spheres", "SphereTree", "tree.closest_hit(rays"]),
    ("occluded", dict(spheres=TREE), TypeError, ["spheres", "SphereTree", "tree.occluded(rays"]),
    ("occluded", dict(spheres=SPHERES[:, :3]), ValueError, ["spheres", "(m, 4)", "(2, 3)"]),
    ("tree.closest_hit", dict(t_max=1e300), ValueError, ["t_max", "overflows float32"]),
    ("tree.occluded", dict(t_max="1"), TypeError, ["t_max"]),
    ("closest_hit", dict(t_min=True), TypeError, ["t_min", "bool"]),
    ("closest_hit", dict(threads=0), ValueError, ["threads", "at least 1", "0"]),
    ("tree.occluded", dict(threads=-2), ValueError, ["threads", "-2"]),
    ("count_intersections", dict(threads=1.5), TypeError, ["threads"]),
    ("reflect_at", dict(hits=HITS._replace(t=HITS.t.astype(np.float64))), TypeError, ["hits.t", ".astype(np.float32)"]),
    ("reflect_at", dict(hits=HITS._replace(found=HITS.found.astype(np.int8))), TypeError, ["hits.found", "bool"]),
    ("reflect_at", dict(hits=HITS._replace(point=HITS.point[:2])), ValueError, ["hits.point", "(3,)", "(2,)"]),
    ("reflect_at", dict(hits=(1, 2)), TypeError, ["hits", "Hits"]),
]


@pytest.mark.parametrize("call, kwargs, error, words", BAD, ids=[f"{b[0]}-{i}" for i, b in enumerate(BAD)])
def test_bad_input(call, kwargs, error, words):
    with pytest.raises(error) as raised:
        CALLS[call](**kwargs)
    for word in words:
        assert word in str(raised.value), str(raised.value)


def test_bad_spheres_for_a_tree():
    with pytest.raises(TypeError, match=r"spheres.*float64.*astype\(np.float32\)"):
        raysphere.SphereTree(SPHERES.astype(np.float64))
    with pytest.raises(TypeError, match=r"spheres must be an array of spheres, got a SphereTree: pass tree.spheres"):
        raysphere.SphereTree(TREE)
    with pytest.raises(ValueError, match=r"spheres must have shape \(2, 4\), the tree's, got \(1, 4\)"):
        raysphere.SphereTree(SPHERES).update(SPHERES[:1])


def test_report_takes_one_ray():
    with pytest.raises(ValueError, match=r"ray must have shape \(6,\), got \(1, 6\)"):
        raysphere.report(RAYS[:1])
    with pytest.raises(TypeError, match=r"astype\(np.float32\)"):
        raysphere.report(RAYS[0].astype(np.float64))


def test_a_failed_call_changes_nothing():
    rays, spheres = RAYS.copy(), SPHERES.copy()
    tree = raysphere.SphereTree(spheres)
    with pytest.raises(ValueError):
        tree.update(spheres[:1])
    with pytest.raises(ValueError):
        raysphere.closest_hit(rays, spheres, threads=0)
    assert_bits(rays, RAYS)
    assert_bits(spheres, SPHERES)
    assert_hits_equal(tree.closest_hit(rays), HITS)


# Accepted: each of these is the same rays, given another way.
ACCEPTED = {
    "list": RAYS.tolist(),
    "tuple": tuple(tuple(r) for r in RAYS.tolist()),
    "big_endian": RAYS.astype(">f4"),
    "non_contiguous": np.asfortranarray(RAYS),
    "strided": np.repeat(RAYS, 2, axis=0)[::2],
    "column_slice": np.concatenate([RAYS, RAYS], axis=1)[:, 6:],
    "read_only": np.frombuffer(RAYS.tobytes(), dtype=np.float32).reshape(3, 6),
}


@pytest.mark.parametrize("form", ACCEPTED.values(), ids=ACCEPTED.keys())
def test_accepted_forms_give_the_same_bits(form):
    for call in CALLS.values():
        expected = call()
        actual = call(rays=form)
        if isinstance(expected, tuple):
            for a, e in zip(actual, expected):
                assert_bits(a, e)
        else:
            assert_bits(actual, expected)
    assert_hits_equal(raysphere.closest_hit(RAYS, SPHERES.astype(">f4")[::-1][::-1]), HITS)


def test_lists_round_to_nearest_float32():
    """The documented conversion: 0.1 becomes np.float32(0.1), as numpy rounds it."""
    ray = [0, 0.1, -5, 0, 0, 1]
    assert_bits(raysphere.intersect_sphere(ray)[0], raysphere.intersect_sphere(np.array(ray, np.float32))[0])


def test_the_input_is_never_written():
    rays = RAYS.copy()
    rays.setflags(write=False)
    for call in CALLS.values():
        call(rays=rays)
    assert_bits(rays, RAYS)
