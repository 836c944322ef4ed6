"""raysphere.dask on the threaded scheduler: lazy, the same bits as one call for
any chunking, one tree per process and scene, and the same checks as the module."""

import dask
import dask.array as da
import numpy as np
import pytest

import raysphere
import raysphere.dask as rd
from reference import assert_bits, assert_hits_equal
from test_threads import scattered_rays, scene

RAYS = scattered_rays(6 * 700).reshape(6, 700, 6)
SPHERES = scene(40)
EXPECTED = raysphere.closest_hit(RAYS, SPHERES, 0.25, np.inf)

CHUNKINGS = [(6, 700, 6), (1, 700, 6), (4, 128, 6), (5, 33, 6), (6, 700, 4), (6, 9, 6)]


@pytest.mark.parametrize("chunks", CHUNKINGS, ids=str)
def test_same_bits_for_any_chunking(chunks):
    rays = da.from_array(RAYS, chunks=chunks)
    hits = rd.closest_hit(rays, SPHERES, t_min=0.25)
    assert isinstance(hits.t, da.Array) and hits.point.chunks[:2] == rays.chunks[:2]
    (computed,) = dask.compute(hits, scheduler="threads", num_workers=2)
    assert_hits_equal(computed, EXPECTED)
    assert_bits(rd.occluded(rays, SPHERES, t_min=0.25).compute(), EXPECTED.found)


def test_one_tree_per_scene_and_lazy():
    spheres = scene(17, seed=99)
    token = dask.base.tokenize(spheres)
    hits = rd.closest_hit(da.from_array(RAYS, chunks=(1, 100, 6)), spheres)
    assert token not in rd.tree_builds()  # nothing runs before compute
    dask.compute(hits, scheduler="threads", num_workers=2)
    rd.occluded(da.from_array(RAYS, chunks=(2, 50, 6)), spheres).compute()
    assert rd.tree_builds()[token] == 1  # 42 + 42 chunks, one build


def test_numpy_and_byte_swapped_rays_and_bad_input():
    assert_hits_equal(dask.compute(rd.closest_hit(RAYS, SPHERES, t_min=np.float32(0.25)))[0], EXPECTED)
    swapped = da.from_array(RAYS.astype(">f4"), chunks=(2, 100, 6))
    assert_hits_equal(dask.compute(rd.closest_hit(swapped, SPHERES, t_min=0.25))[0], EXPECTED)
    with pytest.raises(TypeError, match=r"rays.*float64.*astype\(np.float32\)"):
        rd.closest_hit(da.from_array(RAYS.astype(np.float64)), SPHERES)
    with pytest.raises(ValueError, match=r"rays must have shape \(\.\.\., 6\), got \(6, 700, 5\)"):
        rd.occluded(da.from_array(RAYS[..., :5]), SPHERES)
    with pytest.raises(ValueError, match=r"spheres must have shape \(m, 4\)"):
        rd.closest_hit(da.from_array(RAYS), SPHERES[:, :3])
    with pytest.raises(ValueError, match=r"t_max=1e\+300 overflows float32"):
        rd.closest_hit(da.from_array(RAYS), SPHERES, t_max=1e300)
    with pytest.raises(TypeError, match=r"spheres must be an array of spheres, got a SphereTree: pass tree.spheres"):
        rd.occluded(RAYS, raysphere.SphereTree(SPHERES))


@pytest.mark.parametrize("threads", [2, None])
def test_threads_reach_each_chunk_and_give_the_same_bits(threads, monkeypatch):
    seen = set()
    for method in ("closest_hit", "occluded"):
        def spy(self, *args, _call=getattr(raysphere.SphereTree, method), **kwargs):
            seen.add(kwargs["threads"])
            return _call(self, *args, **kwargs)
        monkeypatch.setattr(raysphere.SphereTree, method, spy)
    rays = da.from_array(RAYS, chunks=(6, 700, 6))  # 4200 rays: enough for two threads
    (computed,) = dask.compute(rd.closest_hit(rays, SPHERES, t_min=0.25, threads=threads), scheduler="sync")
    assert_hits_equal(computed, EXPECTED)
    assert_bits(rd.occluded(rays, SPHERES, t_min=0.25, threads=threads).compute(scheduler="sync"), EXPECTED.found)
    assert seen == {threads}


@pytest.mark.parametrize("threads, error", [(0, ValueError), (1.5, TypeError)])
def test_bad_threads_are_refused_before_anything_runs(threads, error):
    with pytest.raises(error, match="threads"):
        rd.closest_hit(RAYS, SPHERES, threads=threads)
