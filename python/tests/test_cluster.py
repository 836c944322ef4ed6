"""raysphere.dask on a distributed.LocalCluster of two worker processes, one of
them killed in the middle of the run: Dask recomputes what it lost, and the
bits are those of one call in this process."""

import os
import signal

import dask.array as da
import numpy as np
import pytest
from distributed import Client, LocalCluster, as_completed, futures_of, wait

import raysphere
import raysphere.dask as rd
from reference import assert_hits_equal
from test_threads import scattered_rays, scene

CHUNKS = 24


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                      silence_logs=50) as cluster, Client(cluster) as client:
        yield client


def test_a_worker_killed_mid_run_changes_no_bit(client):
    # Each chunk takes a moment: the kill lands while most are still to run.
    rays = scattered_rays(CHUNKS * 4000)
    spheres = scene(400)
    expected = raysphere.closest_hit(rays, spheres)

    hits = rd.closest_hit(da.from_array(rays, chunks=(4000, 6)), spheres)
    persisted = client.persist(list(hits))
    futures = futures_of(persisted)
    next(as_completed(futures))  # under way: a chunk is done
    pids = client.run(os.getpid)
    finished = sum(f.done() for f in futures)
    os.kill(pids[sorted(pids)[0]], signal.SIGKILL)
    assert finished < len(futures)  # the kill came before the end

    wait(futures)
    computed = raysphere.Hits(*client.gather(persisted))
    assert_hits_equal(raysphere.Hits(*(np.asarray(a) for a in computed)), expected)

    # One tree per worker process for this scene, however many chunks each traced.
    builds = client.run(rd.tree_builds)
    assert all(count == 1 for per_worker in builds.values() for count in per_worker.values())
