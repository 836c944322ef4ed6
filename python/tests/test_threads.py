"""Threads: the same bits for 1 and 2 threads (and None), and the GIL released
during every call, so that another Python thread makes progress meanwhile."""

import sys
import threading
import time

import numpy as np
import pytest

import raysphere
from reference import assert_bits


def scattered_rays(n, seed=7):
    """n rays from all around the unit sphere towards points near it."""
    rng = np.random.default_rng(seed)
    origin = rng.uniform(-3, 3, (n, 3))
    target = rng.uniform(-1.2, 1.2, (n, 3))
    return np.concatenate([origin, target - origin], axis=1).astype(np.float32)


def scene(m, seed=11):
    rng = np.random.default_rng(seed)
    return np.concatenate([rng.uniform(-1.5, 1.5, (m, 3)), rng.uniform(0.05, 0.4, (m, 1))], axis=1).astype(
        np.float32)


SPHERES = scene(64)


def per_ray_t_max(n):
    return np.resize(np.array([np.inf, 1.5, 3.0, 0.5], np.float32), n)
TREE = raysphere.SphereTree(SPHERES)

CALLS = {
    "count_intersections": lambda rays, threads: raysphere.count_intersections(rays, threads=threads),
    "intersect_sphere": lambda rays, threads: raysphere.intersect_sphere(rays, threads=threads),
    "intersect_from_surface": lambda rays, threads: raysphere.intersect_from_surface(rays, threads=threads),
    "reflect_on_sphere": lambda rays, threads: raysphere.reflect_on_sphere(rays, threads=threads),
    "reflect_from_surface": lambda rays, threads: raysphere.reflect_from_surface(rays, threads=threads),
    "closest_hit": lambda rays, threads: raysphere.closest_hit(rays, SPHERES, threads=threads),
    "tree.closest_hit": lambda rays, threads: TREE.closest_hit(rays, threads=threads),
    "tree.occluded": lambda rays, threads: TREE.occluded(rays, threads=threads),
    "occluded": lambda rays, threads: raysphere.occluded(rays, SPHERES, threads=threads),
    # each ray its own t_max: the bounds' rows follow the rays' into every thread's share
    "closest_hit.per_ray": lambda rays, threads: raysphere.closest_hit(
        rays, SPHERES, 0.0, per_ray_t_max(len(rays)), threads=threads),
    "tree.occluded.per_ray": lambda rays, threads: TREE.occluded(rays, 0.0, per_ray_t_max(len(rays)), threads=threads),
    "reflect_at": lambda rays, threads: raysphere.reflect_at(
        rays, raysphere.closest_hit(rays, SPHERES, threads=1), threads=threads),
}


def flat(result):
    return list(result) if isinstance(result, tuple) else [result]


@pytest.mark.parametrize("name", CALLS)
def test_same_bits_for_any_thread_count(name):
    # Not a multiple of the module's block or of the thread count: uneven shares.
    rays = scattered_rays(3 * 4096 + 17)
    one = flat(CALLS[name](rays, 1))
    for threads in (2, 3, None):
        for a, b in zip(flat(CALLS[name](rays, threads)), one):
            assert_bits(a, b)


@pytest.fixture
def no_forced_switches():
    """Without the interpreter's periodic switch, a thread that holds the GIL keeps it."""
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    yield
    sys.setswitchinterval(interval)


# Rays enough for each call to last long enough for another thread to run.
GIL_RAYS = {"closest_hit": 200_000, "tree.closest_hit": 200_000, "tree.occluded": 200_000, "reflect_at": 200_000,
            "occluded": 200_000, "closest_hit.per_ray": 200_000, "tree.occluded.per_ray": 200_000}


@pytest.mark.parametrize("name", CALLS)
def test_gil_released_during_the_call(name, no_forced_switches):
    rays = scattered_rays(GIL_RAYS.get(name, 2_000_000))
    ticks = [0]
    seen = {}
    done = threading.Event()

    def call():
        seen["before"] = ticks[0]
        CALLS[name](rays, 1)
        seen["after"] = ticks[0]
        done.set()

    worker = threading.Thread(target=call)
    worker.start()
    while not done.is_set():
        ticks[0] += 1
        time.sleep(0)  # lets the worker take the GIL; the call must give it back
    worker.join()
    # With the GIL held from reading "before" to reading "after", no tick could happen between.
    assert seen["after"] > seen["before"]


def test_update_while_other_threads_query():
    """Each query sees the scene before or after an update, never a mix."""
    rays = scattered_rays(8192, seed=3)
    scenes = [scene(64, seed=1), scene(64, seed=2)]
    answers = [raysphere.closest_hit(rays, s, threads=1) for s in scenes]
    tree = raysphere.SphereTree(scenes[0])
    seen, done = [], threading.Event()

    def query():
        while not done.is_set():
            seen.append(tree.closest_hit(rays, threads=2))

    workers = [threading.Thread(target=query) for _ in range(2)]
    for w in workers:
        w.start()
    for k in range(20):
        tree.update(scenes[(k + 1) % 2])
    done.set()
    for w in workers:
        w.join()
    assert seen
    for hits in seen:
        key = (hits.t.tobytes(), hits.index.tobytes())
        assert key in {(a.t.tobytes(), a.index.tobytes()) for a in answers}
