"""raysphere.dask on a distributed.LocalCluster of two worker processes, one of
them killed in the middle of the run: Dask recomputes what it lost, and the
bits are those of one call in this process."""

import os
import signal

import dask.array as da
import pytest
from distributed import Client, Event, LocalCluster, futures_of, rejoin, secede, wait

import raysphere
import raysphere.dask as rd
from reference import assert_hits_equal
from test_threads import scattered_rays, scene

CHUNKS, CHUNK = 16, 3000


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                      silence_logs=50) as cluster, Client(cluster) as client:
        yield client


def held_back(rays, event, block_info=None):
    """The rays of the second half of the chunks, once `event` is set: the kill
    comes after the first half is traced and held by the workers, before the rest."""
    if block_info[0]["chunk-location"][0] >= CHUNKS // 2:
        secede()  # the worker's thread is free for other tasks meanwhile
        assert Event(event).wait(timeout=120)
        rejoin()
    return rays


def test_a_worker_killed_mid_run_changes_no_bit(client):
    rays = scattered_rays(CHUNKS * CHUNK)
    spheres = scene(100)
    expected = raysphere.closest_hit(rays, spheres)

    go = Event("raysphere-test-go")
    source = da.from_array(rays, chunks=(CHUNK, 6)).map_blocks(held_back, go.name, dtype=rays.dtype)
    persisted = client.persist(list(rd.closest_hit(source, spheres)))
    futures = futures_of(persisted)
    wait([f for f in futures if f.key[1] < CHUNKS // 2])  # the first half done, kept on the workers

    pids = client.run(os.getpid)
    os.kill(pids[sorted(pids)[0]], signal.SIGKILL)  # its results, and its waiting task, are lost
    go.set()

    computed = raysphere.Hits(*client.gather(persisted))
    assert_hits_equal(computed, expected)
    # One tree per worker process for the scene, however many chunks each traced.
    builds = client.run(rd.tree_builds)
    assert all(count == 1 for per_worker in builds.values() for count in per_worker.values())
