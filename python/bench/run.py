#!/usr/bin/env python3
"""The Python module's benchmark: what a call from Python costs beside the C++
batch, what threads and a Dask cluster bring.

    cmake --preset python && cmake --build --preset python
    PYTHONPATH=build/python/python /usr/bin/python3 python/bench/run.py [--quick]

1. At 10^6 rays, one thread: raysphere.closest_hit (and two unit-sphere
   routines) from Python against the same batch routine called from C++
   (build/python/python/raysphere_batch_timer), the best of several runs each,
   in processor time on both sides (the neighbours' load does not count).
   The C++ call writes into the same arrays each time; a call from Python
   returns new ones, and what numpy takes to allocate and write arrays of
   that size alone is printed as the floor of the ratio.
2. threads=2 against threads=1 on the same call.
3. A LocalCluster of 2 worker processes (one thread each) tracing 10^7 rays
   with raysphere.dask against one process on one thread looping over the
   same chunks with the SphereTree the workers use; the rays are made in each chunk
   from their global index and each chunk is reduced where it was traced, so
   what is timed is the tracing, not the transfer, and the per-chunk sums
   must be equal to the bit. The per-chunk overhead: the same job in many
   small chunks against few large ones. The cluster runs twice: with the
   worker environment Dask's nanny sets by default, whose
   MALLOC_TRIM_THRESHOLD_=65536 makes glibc map and fault in every large
   array afresh, and with that variable left out.
The load average is printed beside the figures: on a shared machine the
thread and cluster ratios are only as good as the idle cores.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import raysphere

ROOT = Path(__file__).resolve().parents[2]
TIMER = ROOT / "build" / "python" / "python" / "raysphere_batch_timer"


def rays_at(index):
    """Rays from their global indices: origins in a 20-wide box, directions towards the scene, no randomness."""
    i = index.astype(np.float64)[:, None]
    u = i * np.array([0.7548776662466927, 0.5698402909980532, 0.3819660112501051,
                      0.2451223337533073, 0.4301597090019468, 0.6180339887498949]) + 0.5
    u -= np.floor(u)
    origin = u[:, :3] * 20.0 - 10.0
    target = u[:, 3:] * 8.0 - 4.0
    return np.concatenate([origin, target - origin], axis=1).astype(np.float32)


def scene(m):
    rng = np.random.default_rng(64)
    return np.concatenate([rng.uniform(-4, 4, (m, 3)), rng.uniform(0.2, 0.8, (m, 1))], axis=1).astype(np.float32)


def best(call, repeats, clock=time.perf_counter):
    times = []
    for _ in range(repeats):
        start = clock()
        call()
        times.append(clock() - start)
    return min(times)


def load():
    return "load average %.2f %.2f %.2f" % os.getloadavg()


def python_against_cpp(n, spheres, repeats, rounds=5):
    rays = rays_at(np.arange(n))
    print(f"1. one thread, {n} rays, {len(spheres)} spheres ({load()})")
    with tempfile.TemporaryDirectory() as folder:
        rays_file, spheres_file = Path(folder) / "rays.f32", Path(folder) / "spheres.f32"
        rays.tofile(rays_file)
        spheres.tofile(spheres_file)
        calls = {  # the call, and the new arrays it returns
            "closest_hit": (lambda: raysphere.closest_hit(rays, spheres, threads=1),
                            [((n, 7), np.float32), ((n,), np.int64), ((n,), np.bool_)]),
            "intersect_sphere": (lambda: raysphere.intersect_sphere(rays, threads=1),
                                 [((n, 3), np.float32), ((n,), np.bool_)]),
            "count_intersections": (lambda: raysphere.count_intersections(rays, threads=1),
                                    [((n,), np.int32)]),
        }
        for routine, (call, outputs) in calls.items():
            # Interleaved rounds, the best of each side: a busy spell hits both alike.
            cpp = new = python = float("inf")
            command = [str(TIMER), routine, str(rays_file), str(spheres_file), str(repeats)]
            for _ in range(rounds):
                cpp = min(cpp, float(subprocess.run(command, check=True, capture_output=True, text=True).stdout))
                new = min(new, best(lambda: [np.empty(*o).fill(0) for o in outputs], repeats, time.process_time))
                python = min(python, best(call, repeats, time.process_time))  # processor time, as the C++ timer
            print(f"   {routine:20s} C++ {cpp * 1e3:7.2f} ms  Python {python * 1e3:7.2f} ms  "
                  f"ratio {python / cpp:.3f} ({(python - cpp) * 1e9 / n:+.2f} ns per ray); "
                  f"new output arrays alone {new * 1e3:.2f} ms: floor {(cpp + new) / cpp:.3f}")


def threads_two_against_one(n, spheres, repeats):
    rays = rays_at(np.arange(n))
    one = best(lambda: raysphere.closest_hit(rays, spheres, threads=1), repeats)
    two = best(lambda: raysphere.closest_hit(rays, spheres, threads=2), repeats)
    print(f"2. closest_hit, {n} rays, {len(spheres)} spheres: threads=1 {one * 1e3:.1f} ms, "
          f"threads=2 {two * 1e3:.1f} ms, ratio {two / one:.3f} ({load()})")


def chunk_sums(t, found):
    """One chunk reduced: hits found and the sum of their t, in float64."""
    return np.array([found.sum(), t[found].astype(np.float64).sum()])


def cluster_against_one_thread(n, chunk, small_chunk, spheres):
    import dask
    import dask.array as da
    from distributed import Client, LocalCluster

    import raysphere.dask

    def job(size):
        """raysphere.dask over rays made in each chunk from their index, each chunk reduced where it was traced."""
        index = da.arange(n, chunks=size, dtype=np.int64)
        rays = index.map_blocks(rays_at, dtype=np.float32, new_axis=1, chunks=(index.chunks[0], (6,)))
        hits = raysphere.dask.closest_hit(rays, spheres)
        return da.map_blocks(chunk_sums, hits.t, hits.found, dtype=np.float64,
                             chunks=((2,) * len(index.chunks[0]),))

    # The lone process traces as each worker does: through a SphereTree of the scene, built once.
    start = time.perf_counter()
    tree = raysphere.SphereTree(spheres)
    alone = np.concatenate([
        chunk_sums(*(lambda h: (h.t, h.found))(tree.closest_hit(rays_at(np.arange(s, min(s + chunk, n))),
                                                                threads=1)))
        for s in range(0, n, chunk)])
    one = time.perf_counter() - start
    print(f"3. {n} rays, {len(spheres)} spheres: one process, one thread {one:.2f} s ({load()})")

    chunks, small_chunks = len(range(0, n, chunk)), len(range(0, n, small_chunk))
    default_environ = dask.config.get("distributed.nanny.pre-spawn-environ")
    untrimmed = {k: v for k, v in default_environ.items() if k != "MALLOC_TRIM_THRESHOLD_"}
    for label, environ in [("Dask's worker environment", default_environ),
                           ("MALLOC_TRIM_THRESHOLD_ left out", untrimmed)]:
        # A nanny copies its pre-spawn environment into this process's os.environ, where the next
        # cluster's workers would inherit it whatever the configuration says.
        for name in default_environ:
            os.environ.pop(name, None)
        with dask.config.set({"distributed.nanny.pre-spawn-environ": environ}), \
                LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                             silence_logs=50) as cluster, Client(cluster):  # the default scheduler from here
            job(n // 10).compute()  # warm up: imports, and the scene's tree on the workers
            start = time.perf_counter()
            sums = job(chunk).compute()
            two = time.perf_counter() - start
            start = time.perf_counter()
            job(small_chunk).compute()
            small = time.perf_counter() - start
        assert sums.tobytes() == alone.tobytes(), "the cluster's sums differ from one process's"
        per_chunk = (small - two) / (small_chunks - chunks)
        print(f"   2-worker LocalCluster, {label}: {two:.2f} s in {chunks} chunks, ratio {two / one:.3f}; "
              f"{small:.2f} s in {small_chunks} chunks: {per_chunk * 1e3:.2f} ms per chunk ({load()})")


def main():
    parser = argparse.ArgumentParser(description="raysphere's Python benchmark")
    parser.add_argument("--quick", action="store_true", help="smaller runs, to check the script")
    args = parser.parse_args()
    if not TIMER.exists():
        sys.exit(f"run.py: build {TIMER.name} first: cmake --preset python && cmake --build --preset python")
    n = 10**5 if args.quick else 10**6
    repeats = 3 if args.quick else 7
    spheres = scene(64)
    print(f"raysphere {raysphere.__version__}, {os.cpu_count()} cores")
    python_against_cpp(n, spheres, repeats)
    threads_two_against_one(n, spheres, repeats)
    cluster_against_one_thread(10 * n, n // 2, n // 50, spheres)


if __name__ == "__main__":
    main()
