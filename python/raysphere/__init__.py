"""Rays against spheres in single precision, the same bits on every machine.

The raysphere C++ library over numpy arrays. Arrays are the library's records:

- rays ``(..., 6)`` float32: origin x, y, z, then direction x, y, z (any length,
  never normalised);
- spheres ``(m, 4)`` float32: centre x, y, z, then radius.

Any leading shape ``(...)`` of the rays is kept by the outputs. Where a routine
finds nothing, ``t`` is ``inf``, points, normals and rays are NaN (the quiet NaN
0x7FC00000), ``index`` is -1 and ``found`` is False. Where it finds something,
every value is the C++ routine's, bit for bit (a NaN it writes is 0x7FC00000).

Nothing is cast silently: an ndarray of another dtype raises ``TypeError``
(convert it with ``.astype(np.float32)`` if the rounding is what you want), a
wrong shape raises ``ValueError``. Plain Python lists and tuples are converted
to float32, each number rounded to the nearest float32 (one that overflows to
infinity raises ``ValueError``). Non-contiguous and byte-swapped float32 arrays
are copied first.

``t_min`` and ``t_max`` take any real number (a Python float or int, a numpy
scalar of any real dtype), rounded once to the nearest float32, ties to even:
``t_min=1e-3`` is ``np.float32(1e-3)``. A finite number that rounds to infinity
raises ``ValueError``; ``inf`` and NaN are kept. Either may instead be a float32
array broadcastable to the rays' leading shape: each ray's own bound (an array
follows the rule for arrays above; a 0-d one is a number).

Every function releases the GIL while it runs and splits the rays among
``threads`` threads (``None``: one per core this process may use); the bits are
the same for any count. ``raysphere.dask`` runs the same routines on a Dask
cluster.
"""

from __future__ import annotations

import math
import numbers
import os
from fractions import Fraction
from types import ModuleType
from typing import Any, List, NamedTuple, Optional, Tuple

import numpy as np

from . import _core

__version__: str = _core.__version__

__all__ = [
    "Hits",
    "SphereTree",
    "closest_hit",
    "count_intersections",
    "intersect_from_surface",
    "intersect_sphere",
    "occluded",
    "reflect_at",
    "reflect_from_surface",
    "reflect_on_sphere",
    "report",
    "__version__",
]


def __dir__() -> List[str]:
    """The public names, the loaded submodules and the module's own dunders; not its helpers' imports."""
    names = globals()
    submodules = {k for k, v in names.items() if isinstance(v, ModuleType) and v.__name__ == f"{__name__}.{k}"}
    dunders = {k for k in names if k.startswith("__")}
    return sorted(set(__all__) | {k for k in submodules if not k.startswith("_")} | dunders)


class Hits(NamedTuple):
    """What ``closest_hit`` finds for each ray; ``(...)`` is the rays' leading shape.

    ``t``, ``point`` and ``normal`` are views into one float32 array ``(..., 7)``
    of the library's hit records (t, point, normal), written in place by the
    C++ routine; ``np.ascontiguousarray`` gives a packed copy of a field.

    Attributes
    ----------
    t : ndarray, shape (...), float32
        The ray parameter of the hit; ``inf`` where nothing is found.
    point : ndarray, shape (..., 3), float32
        ``origin + t * direction``; NaN where nothing is found.
    normal : ndarray, shape (..., 3), float32
        The sphere's unit normal at the point, pointing out; NaN where nothing is found.
    index : ndarray, shape (...), int64
        The sphere's row in ``spheres`` (ties: the lowest); -1 where nothing is found.
    found : ndarray, shape (...), bool
        Where a hit was found.

    A ``Hits`` is a tuple of these five fields (``t, point, normal, index, found
    = hits`` unpacks them); ``hits.select(mask)`` selects rays.
    """

    t: Any
    point: Any
    normal: Any
    index: Any
    found: Any

    def select(self, mask: Any) -> "Hits":
        """The hits of the rays where ``mask`` is True, in the rays' order.

        Parameters
        ----------
        mask : ndarray, shape (...), bool
            The rays' leading shape, as ``hits.found``: ``hits.select(hits.found)``
            keeps the rays that found something.

        Returns
        -------
        Hits
            Fields of shape ``(k,)`` and ``(k, 3)`` for the k selected rays (copies).
        """
        if not hasattr(mask, "dtype"):
            mask = np.asarray(mask)
        if mask.dtype != np.bool_:
            raise TypeError(f"mask must be a bool array, as hits.found, got dtype {mask.dtype}")
        shape = np.shape(self.t)
        if tuple(mask.shape) != shape:
            raise ValueError(f"mask must have the rays' leading shape {shape}, got {tuple(mask.shape)}")
        return Hits(*(field[mask] for field in self))

    def __getitem__(self, key: Any) -> Any:
        # A tuple of fields: hits[0] is t. Anything else was meant to select rays.
        if isinstance(key, (slice, numbers.Integral)) and not isinstance(key, (bool, np.bool_)):
            return tuple.__getitem__(self, key)
        raise TypeError(
            f"Hits is a tuple of its five fields and takes an int or a slice, not {type(key).__name__}: "
            f"select rays with hits.select(mask)"
        )


# ---------------------------------------------------------------- checks


def _float32(value: Any, name: str) -> np.ndarray:
    """``value`` as a float32 ndarray in native byte order, or a clear error."""
    if isinstance(value, (list, tuple)):
        try:
            wide = np.asarray(value, dtype=np.float64)
        except (TypeError, ValueError) as error:
            raise TypeError(f"{name} must hold numbers only: {error}") from None
        with np.errstate(over="ignore"):
            narrow = wide.astype(np.float32)
        overflow = np.isinf(narrow) & np.isfinite(wide)
        if overflow.any():
            raise ValueError(
                f"{name} holds {wide[overflow].flat[0]!r}, which overflows float32"
            )
        return narrow
    array = value if isinstance(value, np.ndarray) else np.asarray(value)
    if array.dtype.kind != "f" or array.dtype.itemsize != 4:
        raise TypeError(
            f"{name} must be a float32 array, got dtype {array.dtype}: "
            f"convert it with {name}.astype(np.float32) if rounding to float32 is what you want"
        )
    if not array.dtype.isnative:
        array = array.astype(np.float32)
    return array


def _records(value: Any, name: str, width: int) -> Tuple[np.ndarray, Tuple[int, ...]]:
    """A (..., width) float32 value as a C-contiguous (n, width) array and its leading shape."""
    array = _float32(value, name)
    if array.ndim < 1 or array.shape[-1] != width:
        raise ValueError(f"{name} must have shape (..., {width}), got {array.shape}")
    lead = array.shape[:-1]
    return np.ascontiguousarray(array.reshape(-1, width)), lead


def _rays(value: Any, name: str = "rays") -> Tuple[np.ndarray, Tuple[int, ...]]:
    return _records(value, name, 6)


def _spheres(value: Any, name: str = "spheres", tree_method: Optional[str] = None) -> np.ndarray:
    """An (m, 4) float32 array of spheres; ``tree_method``: the SphereTree method to name for a tree."""
    if isinstance(value, SphereTree):
        fix = f"call tree.{tree_method}(rays, t_min, t_max) instead" if tree_method else "pass tree.spheres"
        raise TypeError(f"{name} must be an array of spheres, got a SphereTree: {fix}")
    array = _float32(value, name)
    if array.ndim != 2 or array.shape[1] != 4:
        raise ValueError(f"{name} must have shape (m, 4), got {array.shape}")
    return np.ascontiguousarray(array)


# Halfway between the largest float32 and 2^128: a number this large or larger rounds to infinity.
_OVERFLOW = Fraction(2**128 - 2**103)


def _nearest_float32(value: numbers.Real) -> Optional[np.float32]:
    """``value`` rounded once to the nearest float32, ties to the even significand;
    None where a finite value rounds to infinity."""
    if not isinstance(value, numbers.Rational):
        # A numpy float is cast once in C (float64 and longdouble alike), a float once from double.
        wide = value if isinstance(value, np.floating) else float(value)
        with np.errstate(over="ignore"):
            narrow = np.float32(wide)
        return None if np.isinf(narrow) and np.isfinite(wide) else narrow
    # An int or a fraction, exactly: float() rounds it to double, float32 may round
    # that again, so the nearest float32 is that one or a neighbour.
    if isinstance(value, numbers.Integral):
        exact = Fraction(int(value))
    else:
        exact = Fraction(value.numerator, value.denominator)
    if abs(exact) >= _OVERFLOW:
        return None
    with np.errstate(over="ignore"):  # just below the overflow, the double may round up to it
        guess = np.float32(float(exact))
    near = [np.nextafter(guess, np.float32(-np.inf)), guess, np.nextafter(guess, np.float32(np.inf))]
    return min(
        (c for c in near if np.isfinite(c)),
        key=lambda c: (abs(Fraction(float(c)) - exact), int(c.view(np.uint32)) & 1),
    )


def _scalar_bound(value: Any, name: str) -> Optional[float]:
    """t_min or t_max given as a number or a 0-d float32 array: its float32 value as a Python float.
    None for anything else (an array of bounds, or not a bound at all)."""
    if isinstance(value, np.ndarray):
        return float(_float32(value, name)) if value.ndim == 0 else None
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        return None
    narrow = _nearest_float32(value)
    if narrow is None:
        raise ValueError(
            f"{name}={value!r} overflows float32 (the largest is {float(np.finfo(np.float32).max)!r}): "
            f"pass inf for no bound"
        )
    return float(narrow)


def _broadcast(shape: Tuple[int, ...], lead: Tuple[int, ...]) -> Optional[Tuple[int, ...]]:
    try:
        return tuple(np.broadcast_shapes(shape, lead))
    except ValueError:
        return None


def _per_ray(value: Any, scalar: Optional[float], name: str, lead: Tuple[int, ...]) -> np.ndarray:
    """Each ray's bound as a C-contiguous (n,) float32 array: ``value`` broadcast to
    the rays' leading shape, or ``scalar`` for every ray."""
    if scalar is not None:
        return np.full(math.prod(lead), scalar, dtype=np.float32)
    if not isinstance(value, (np.ndarray, list, tuple)):
        raise TypeError(f"{name} must be a real number or a float32 array, got {type(value).__name__}")
    array = _float32(value, name)
    if _broadcast(array.shape, lead) != lead:
        raise ValueError(f"{name} must be broadcastable to the rays' leading shape {lead}, got {array.shape}")
    return np.ascontiguousarray(np.broadcast_to(array, lead)).reshape(-1)


def _bounds(t_min: Any, t_max: Any, lead: Tuple[int, ...]) -> Tuple[Any, Any]:
    """t_min and t_max for the extension: two floats for every ray, or each ray's own in two (n,) arrays."""
    low, high = _scalar_bound(t_min, "t_min"), _scalar_bound(t_max, "t_max")
    if low is not None and high is not None:
        return low, high
    return _per_ray(t_min, low, "t_min", lead), _per_ray(t_max, high, "t_max", lead)


def _cores() -> int:
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except AttributeError:  # not on Linux
        return max(1, os.cpu_count() or 1)


def _threads(threads: Optional[int]) -> int:
    if threads is None:
        return _cores()
    if isinstance(threads, (bool, np.bool_)) or not isinstance(threads, numbers.Integral):
        raise TypeError(f"threads must be an int or None, got {type(threads).__name__}")
    if threads < 1:
        raise ValueError(f"threads must be at least 1 (or None for every core), got {threads}")
    return int(threads)


def _shaped(arrays: Tuple[np.ndarray, ...], lead: Tuple[int, ...]) -> Tuple[np.ndarray, ...]:
    return tuple(a.reshape(lead + a.shape[1:]) for a in arrays)


def _hits(fields: Tuple[np.ndarray, ...], lead: Tuple[int, ...]) -> Hits:
    """Hits from the extension's hit records (n, 7), index and found."""
    records, index, found = _shaped(fields, lead)
    return Hits(records[..., 0], records[..., 1:4], records[..., 4:7], index, found)


# ---------------------------------------------------------------- the unit sphere


def count_intersections(rays: Any, threads: Optional[int] = None) -> np.ndarray:
    """How many points each ray's whole line shares with the unit sphere.

    Parameters
    ----------
    rays : array_like, shape (..., 6), float32
        Origin x, y, z and direction x, y, z of each ray.
    threads : int or None
        Threads to share the rays among; None: every core.

    Returns
    -------
    ndarray, shape (...), int32
        2, 1 (tangent) or 0 (a miss, a NaN anywhere, a direction of zero
        length). Points behind the origin count too.
    """
    flat, lead = _rays(rays)
    return _core.count_intersections(flat, _threads(threads)).reshape(lead)


def intersect_sphere(rays: Any, threads: Optional[int] = None) -> Tuple[np.ndarray, np.ndarray]:
    """Where each ray first meets the unit sphere at a finite t > 0.

    Parameters
    ----------
    rays : array_like, shape (..., 6), float32
    threads : int or None

    Returns
    -------
    points : ndarray, shape (..., 3), float32
        The point; NaN where ``found`` is False.
    found : ndarray, shape (...), bool
    """
    flat, lead = _rays(rays)
    return _shaped(_core.intersect_sphere(flat, _threads(threads)), lead)


def intersect_from_surface(rays: Any, threads: Optional[int] = None) -> Tuple[np.ndarray, np.ndarray]:
    """Where each ray whose origin is on the unit sphere next meets it.

    A ray that leaves the sphere, or runs within 2^-21 rad of its tangent
    plane, finds nothing; one that goes in finds the far side.

    Parameters
    ----------
    rays : array_like, shape (..., 6), float32
    threads : int or None

    Returns
    -------
    points : ndarray, shape (..., 3), float32
        The point; NaN where ``found`` is False.
    found : ndarray, shape (...), bool
    """
    flat, lead = _rays(rays)
    return _shaped(_core.intersect_from_surface(flat, _threads(threads)), lead)


def reflect_on_sphere(rays: Any, threads: Optional[int] = None) -> Tuple[np.ndarray, np.ndarray]:
    """Each ray reflected where ``intersect_sphere`` finds its point.

    Parameters
    ----------
    rays : array_like, shape (..., 6), float32
    threads : int or None

    Returns
    -------
    out : ndarray, shape (..., 6), float32
        The reflected ray: origin at the point, direction mirrored about the
        normal there; NaN where ``found`` is False.
    found : ndarray, shape (...), bool
        Exactly where ``intersect_sphere`` finds a point.
    """
    flat, lead = _rays(rays)
    return _shaped(_core.reflect_on_sphere(flat, _threads(threads)), lead)


def reflect_from_surface(rays: Any, threads: Optional[int] = None) -> Tuple[np.ndarray, np.ndarray]:
    """Each ray from the unit sphere's surface reflected where ``intersect_from_surface`` finds its point.

    Parameters
    ----------
    rays : array_like, shape (..., 6), float32
    threads : int or None

    Returns
    -------
    out : ndarray, shape (..., 6), float32
        The reflected ray, its direction's length kept; NaN where ``found`` is False.
    found : ndarray, shape (...), bool
    """
    flat, lead = _rays(rays)
    return _shaped(_core.reflect_from_surface(flat, _threads(threads)), lead)


# ---------------------------------------------------------------- spheres anywhere


def closest_hit(
    rays: Any,
    spheres: Any,
    t_min: Any = 0.0,
    t_max: Any = math.inf,
    threads: Optional[int] = None,
) -> Hits:
    """The nearest hit of each ray among the spheres, with t_min < t < t_max.

    Every sphere is tested against every ray; ``SphereTree`` answers the same,
    bit for bit, for large scenes.

    Parameters
    ----------
    rays : array_like, shape (..., 6), float32
    spheres : array_like, shape (m, 4), float32
        Centre x, y, z and radius. A sphere with a NaN or infinite component
        or a radius <= 0 is never hit.
    t_min, t_max : real number or float32 array
        A number (rounded once to the nearest float32) bounds every ray; an
        array broadcastable to the rays' leading shape gives each ray its own.
        Either may be infinite; an interval with t_min >= t_max or a NaN end
        finds nothing.
    threads : int or None

    Returns
    -------
    Hits
        ``t (...)``, ``point (..., 3)``, ``normal (..., 3)`` float32,
        ``index (...)`` int64, ``found (...)`` bool; a miss has t = inf,
        NaN point and normal, index -1.
    """
    flat, lead = _rays(rays)
    scene = _spheres(spheres, tree_method="closest_hit")
    fields = _core.closest_hit(flat, scene, *_bounds(t_min, t_max, lead), _threads(threads))
    return _hits(fields, lead)


def occluded(
    rays: Any,
    spheres: Any,
    t_min: Any = 0.0,
    t_max: Any = math.inf,
    threads: Optional[int] = None,
) -> np.ndarray:
    """Whether each ray meets any sphere with t_min < t < t_max (a shadow ray's question).

    Parameters
    ----------
    rays : array_like, shape (..., 6), float32
    spheres : array_like, shape (m, 4), float32
    t_min, t_max : real number or float32 array
        As for ``closest_hit``: one interval for every ray, or each ray's own.
    threads : int or None

    Returns
    -------
    ndarray, shape (...), bool
        Exactly where ``closest_hit`` finds a hit; it stops at the first sphere it meets.
    """
    flat, lead = _rays(rays)
    scene = _spheres(spheres, tree_method="occluded")
    return _core.occluded(flat, scene, *_bounds(t_min, t_max, lead), _threads(threads)).reshape(lead)


def reflect_at(rays: Any, hits: Hits, threads: Optional[int] = None) -> np.ndarray:
    """Each ray reflected at its hit, where ``hits.found``.

    The direction is mirrored about ``hits.normal``; the origin is
    ``hits.point`` moved off the surface to the side the reflected ray leaves
    into, so that it never finds the sphere it leaves, even with t_min = 0.

    Parameters
    ----------
    rays : array_like, shape (..., 6), float32
    hits : Hits
        What ``closest_hit`` found for these rays (same leading shape).
    threads : int or None

    Returns
    -------
    ndarray, shape (..., 6), float32
        The reflected rays; NaN where ``hits.found`` is False.
    """
    flat, lead = _rays(rays)
    if not all(hasattr(hits, field) for field in Hits._fields):
        raise TypeError(f"hits must be a Hits, got {type(hits).__name__}")
    t, t_lead = _records(np.expand_dims(_float32(hits.t, "hits.t"), -1), "hits.t", 1)
    point, point_lead = _records(hits.point, "hits.point", 3)
    normal, normal_lead = _records(hits.normal, "hits.normal", 3)
    found = np.asarray(hits.found)
    if found.dtype != np.bool_:
        raise TypeError(f"hits.found must be a bool array, got dtype {found.dtype}")
    for field, shape in (("t", t_lead), ("point", point_lead), ("normal", normal_lead), ("found", found.shape)):
        if shape != lead:
            raise ValueError(f"hits.{field} must have the rays' leading shape {lead}, got {shape}")
    out = _core.reflect_at(
        flat, t.reshape(-1), point, normal, np.ascontiguousarray(found.reshape(-1)), _threads(threads)
    )
    return out.reshape(lead + (6,))


class SphereTree:
    """A tree over spheres: built once, then queried by any number of threads at once.

    Its answers are ``closest_hit``'s over the same array, bit for bit.

    Parameters
    ----------
    spheres : array_like, shape (m, 4), float32
        Copied: later changes to the array do not reach the tree (``update`` does).
    """

    def __init__(self, spheres: Any) -> None:
        self._tree = _core.SphereTree(_spheres(spheres))

    def __len__(self) -> int:
        return len(self._tree)

    def __repr__(self) -> str:
        count = len(self)
        return f"raysphere.SphereTree({count} sphere{'' if count == 1 else 's'})"

    def __reduce__(self):  # pickled as its spheres: rebuilt where it is unpickled
        return (SphereTree, (self._tree.spheres(),))

    @property
    def spheres(self) -> np.ndarray:
        """A copy of the tree's spheres, shape (m, 4) float32."""
        return self._tree.spheres()

    def update(self, spheres: Any) -> None:
        """Move or resize the same m spheres; answers are then a fresh tree's.

        Parameters
        ----------
        spheres : array_like, shape (m, 4), float32
            m must be ``len(tree)``.
        """
        scene = _spheres(spheres)
        if scene.shape[0] != len(self):
            raise ValueError(f"spheres must have shape ({len(self)}, 4), the tree's, got {scene.shape}")
        self._tree.update(scene)

    def closest_hit(
        self, rays: Any, t_min: Any = 0.0, t_max: Any = math.inf, threads: Optional[int] = None
    ) -> Hits:
        """The nearest hit of each ray among the tree's spheres; see ``raysphere.closest_hit``.

        Parameters
        ----------
        rays : array_like, shape (..., 6), float32
        t_min, t_max : real number or float32 array
            As for ``raysphere.closest_hit``: one interval for every ray, or each ray's own.
        threads : int or None

        Returns
        -------
        Hits
            ``t (...)``, ``point (..., 3)``, ``normal (..., 3)`` float32,
            ``index (...)`` int64, ``found (...)`` bool; a miss has t = inf,
            NaN point and normal, index -1.
        """
        flat, lead = _rays(rays)
        fields = self._tree.closest_hit(flat, *_bounds(t_min, t_max, lead), _threads(threads))
        return _hits(fields, lead)

    def occluded(
        self, rays: Any, t_min: Any = 0.0, t_max: Any = math.inf, threads: Optional[int] = None
    ) -> np.ndarray:
        """Whether each ray meets any sphere with t_min < t < t_max.

        Parameters
        ----------
        rays : array_like, shape (..., 6), float32
        t_min, t_max : real number or float32 array
            As for ``raysphere.closest_hit``: one interval for every ray, or each ray's own.
        threads : int or None

        Returns
        -------
        ndarray, shape (...), bool
            Exactly where ``closest_hit`` finds a hit.
        """
        flat, lead = _rays(rays)
        found = self._tree.occluded(flat, *_bounds(t_min, t_max, lead), _threads(threads))
        return found.reshape(lead)


def report(ray: Any) -> str:
    """The ``raysphere`` program's six-line report for one ray, as it prints it.

    Parameters
    ----------
    ray : array_like, shape (6,), float32

    Returns
    -------
    str
        Six lines, each ending in a newline (five when nothing is hit).
    """
    array = _float32(ray, "ray")
    if array.shape != (6,):
        raise ValueError(f"ray must have shape (6,), got {array.shape}")
    return _core.report(np.ascontiguousarray(array))
