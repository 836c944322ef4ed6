"""raysphere over Dask arrays: rays in chunks, on any Dask scheduler.

``closest_hit`` and ``occluded`` take rays as a dask array ``(..., 6)`` float32,
chunked along the leading axes, and return lazy dask arrays with the same
chunks: nothing runs until they are computed, on whatever scheduler is in use
(the default threads, a ``distributed.LocalCluster`` of worker processes, or a
``distributed.Client`` connected to an existing scheduler).

The spheres go into the graph once, as one chunk. Each process (a worker, or
the process of the threaded scheduler) builds its ``SphereTree`` for a scene
the first time one of its tasks needs it, then keeps it, keyed by a token of
the spheres, for every later chunk of that scene (the last few scenes are
kept). Each chunk is a pure function of its rays, their bounds and the
spheres: the bits are the same for any chunking and any number of workers, and
when a worker is lost Dask recomputes its chunks with the same result.

Compute the fields of a ``Hits`` together, so that each chunk is traced once::

    hits = raysphere.dask.closest_hit(rays, spheres)
    (hits,) = dask.compute(hits)  # a Hits of numpy arrays
"""

from __future__ import annotations

import math
import threading
from collections import OrderedDict
from typing import Any, Dict, List, Optional, Tuple

import dask.array as da
import numpy as np
from dask.base import tokenize

from . import Hits, SphereTree, _broadcast, _float32, _scalar_bound, _spheres, _threads

__all__ = ["closest_hit", "occluded", "tree_builds"]


def __dir__() -> List[str]:
    """The public names and the module's own dunders; not its helpers' imports."""
    return sorted(set(__all__) | {k for k in globals() if k.startswith("__")})

# One chunk's hits, packed in one array so that a chunk is traced once.
_PACKED = np.dtype([("t", "f4"), ("point", "f4", (3,)), ("normal", "f4", (3,)), ("index", "i8"), ("found", "?")])

# Scenes kept per process, the most recently used last.
_KEEP = 4
_trees: "OrderedDict[str, SphereTree]" = OrderedDict()
_lock = threading.Lock()
_builds: Dict[str, int] = {}


def tree_builds() -> Dict[str, int]:
    """How many times this process built a tree, per scene token (for checks and tuning)."""
    with _lock:
        return dict(_builds)


def _tree(token: str, spheres: np.ndarray) -> SphereTree:
    # Built under the lock: a second thread that needs the same scene waits for it.
    with _lock:
        tree = _trees.get(token)
        if tree is None:
            tree = SphereTree(spheres)
            _builds[token] = _builds.get(token, 0) + 1
            _trees[token] = tree
            while len(_trees) > _KEEP:
                _trees.popitem(last=False)
        _trees.move_to_end(token)
        return tree


# A chunk's t_min and t_max: two floats, or its rays' own bounds, chunked as they are.
def _closest_chunk(rays: np.ndarray, spheres: np.ndarray, t_min: Any, t_max: Any, scene: str,
                   threads: Optional[int]) -> np.ndarray:
    hits = _tree(scene, spheres).closest_hit(rays, t_min, t_max, threads=threads)
    packed = np.empty(rays.shape[:-1], dtype=_PACKED)
    for field in Hits._fields:
        packed[field] = getattr(hits, field)
    return packed


def _occluded_chunk(rays: np.ndarray, spheres: np.ndarray, t_min: Any, t_max: Any, scene: str,
                    threads: Optional[int]) -> np.ndarray:
    return _tree(scene, spheres).occluded(rays, t_min, t_max, threads=threads)


def _field(packed: np.ndarray, field: str) -> np.ndarray:
    return np.ascontiguousarray(packed[field])


def _check_rays(rays: Any) -> da.Array:
    if not isinstance(rays, da.Array):
        rays = da.asarray(rays)
    if rays.dtype.kind != "f" or rays.dtype.itemsize != 4:  # byte-swapped float32 is copied chunk by chunk
        raise TypeError(
            f"rays must be a float32 dask array, got dtype {rays.dtype}: "
            f"convert it with rays.astype(np.float32) if rounding to float32 is what you want"
        )
    if rays.ndim < 1 or rays.shape[-1] != 6:
        raise ValueError(f"rays must have shape (..., 6), got {rays.shape}")
    return rays


def _bound(value: Any, name: str, rays: da.Array, lead: str) -> Tuple[Any, Optional[str]]:
    """A bound as a blockwise argument: (a float, None) for every ray, or (each ray's
    own, as a float32 dask array chunked as the rays' leading axes, their indices)."""
    scalar = _scalar_bound(value, name)
    if scalar is not None:
        return scalar, None
    if isinstance(value, da.Array):
        if value.dtype.kind != "f" or value.dtype.itemsize != 4:  # byte-swapped float32 is copied chunk by chunk
            raise TypeError(
                f"{name} must be a float32 array, got dtype {value.dtype}: "
                f"convert it with {name}.astype(np.float32) if rounding to float32 is what you want"
            )
        array = value
    elif isinstance(value, (np.ndarray, list, tuple)):
        array = da.asarray(_float32(value, name))
    else:
        raise TypeError(
            f"{name} must be a real number or a float32 array (numpy or dask), got {type(value).__name__}"
        )
    shape = rays.shape[:-1]
    if _broadcast(array.shape, shape) != shape:
        raise ValueError(f"{name} must be broadcastable to the rays' leading shape {shape}, got {array.shape}")
    return da.broadcast_to(array, shape).rechunk(rays.chunks[:-1]), lead


def _traced(function, rays: Any, spheres: Any, t_min: Any, t_max: Any, threads: Optional[int], dtype,
            name: str) -> da.Array:
    rays = _check_rays(rays)
    scene = _spheres(spheres)
    lead = "".join(chr(ord("a") + k) for k in range(rays.ndim - 1))
    t_min_arg, t_max_arg = _bound(t_min, "t_min", rays, lead), _bound(t_max, "t_max", rays, lead)
    # Checked here; None is resolved where the chunk runs: that process's cores.
    threads = None if threads is None else _threads(threads)
    token = tokenize(scene)
    # One chunk of spheres under a name of the scene's: every task shares that one key.
    spheres_array = da.from_array(scene, chunks=scene.shape, name=f"raysphere-spheres-{token}")
    return da.blockwise(
        function, lead,
        rays, lead + "z",  # the record axis joined into one chunk if it is split
        spheres_array, "yw",
        *t_min_arg, *t_max_arg,
        dtype=dtype, concatenate=True,
        name=f"raysphere-{name}-{tokenize(rays, token, t_min_arg[0], t_max_arg[0], threads)}",
        scene=token, threads=threads,
    )


def closest_hit(
    rays: Any, spheres: Any, t_min: Any = 0.0, t_max: Any = math.inf, threads: Optional[int] = 1
) -> Hits:
    """The nearest hit of each ray among the spheres, lazily, chunk by chunk.

    Parameters
    ----------
    rays : dask.array.Array, shape (..., 6), float32
        Chunked along the leading axes (a split record axis is joined). A
        numpy array is wrapped with ``dask.array.asarray``.
    spheres : array_like, shape (m, 4), float32
        As for ``raysphere.closest_hit``; put into the graph once.
    t_min, t_max : real number, or float32 dask or numpy array
        A number (rounded once to the nearest float32, as for
        ``raysphere.closest_hit``) bounds every ray; an array broadcastable to
        the rays' leading shape gives each ray its own, and is rechunked as
        the rays are.
    threads : int or None
        Threads each chunk's call shares its rays among: 1 (the default) lets
        Dask's workers run chunks side by side; None: every core the worker
        process may use.

    Returns
    -------
    Hits
        Dask arrays with the rays' leading chunks: ``t (...)``,
        ``point (..., 3)``, ``normal (..., 3)`` float32, ``index (...)``
        int64, ``found (...)`` bool; a miss has t = inf, NaN point and
        normal, index -1. The bits are ``raysphere.closest_hit``'s.
    """
    packed = _traced(_closest_chunk, rays, spheres, t_min, t_max, threads, _PACKED, "closest-hit")

    def field(name: str, width: int = 0) -> da.Array:
        dtype = _PACKED.fields[name][0].base
        if not width:
            return packed.map_blocks(_field, name, dtype=dtype)
        return packed.map_blocks(_field, name, dtype=dtype, new_axis=packed.ndim,
                                 chunks=packed.chunks + ((width,),))

    return Hits(field("t"), field("point", 3), field("normal", 3), field("index"), field("found"))


def occluded(
    rays: Any, spheres: Any, t_min: Any = 0.0, t_max: Any = math.inf, threads: Optional[int] = 1
) -> da.Array:
    """Whether each ray meets any sphere with t_min < t < t_max, lazily.

    Parameters are those of ``closest_hit``.

    Returns
    -------
    dask.array.Array, shape (...), bool
        Exactly where ``closest_hit`` finds a hit.
    """
    return _traced(_occluded_chunk, rays, spheres, t_min, t_max, threads, np.bool_, "occluded")
