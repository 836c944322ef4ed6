"""t_min and t_max: any real number, rounded once to the nearest float32, ties to even."""

from fractions import Fraction

import numpy as np
import pytest

import raysphere
from reference import assert_hits_equal
from test_threads import scattered_rays, scene

F32_MAX = np.finfo(np.float32).max


def sphere_at(t, sign=1):
    """A ray from the origin along sign * z and a sphere on its line at exactly t = sign * t and 3 * sign * t."""
    t = np.float32(t)
    return np.array([0, 0, 0, 0, 0, sign], np.float32), np.array([[0, 0, 2 * t, t]], np.float32)


def seen_as(value, expected):
    """Whether the routine sees the bound `value` as the float32 `expected` (positive: as t_max; negative:
    as t_min): a hit at exactly t = expected lies outside the interval, one a step inside lies in it."""
    expected = np.float32(expected)
    sign = 1 if expected > 0 else -1
    size = abs(expected)
    bound = {"t_max" if sign > 0 else "t_min": value}
    at = raysphere.closest_hit(*sphere_at(size, sign), **bound).found
    inside = raysphere.closest_hit(*sphere_at(np.nextafter(size, np.float32(0)), sign), **bound).found
    return not at and inside


TIE = 2**60 + 2**36  # halfway between the float32s 2^60 and 2^60 + 2^37
ROUNDED = [
    # (value, the nearest float32)
    ("decimal", 1e-3, np.float32(1e-3)),
    ("int", 3, 3.0),
    ("int_past_a_tie", TIE + 1, 2.0**60 + 2**37),  # through float64 first, it would tie down to 2^60
    ("negative_int_past_a_tie", -(TIE + 1), -(2.0**60 + 2**37)),
    ("int_on_a_tie", TIE, 2.0**60),  # to the even significand
    ("int64", np.int64(TIE + 1), 2.0**60 + 2**37),
    ("uint64", np.uint64(2**64 - 1), 2.0**64),
    ("fraction", Fraction(TIE + 1, 2**60), 1 + 2.0**-23),
    ("float16", np.float16(0.1), float(np.float16(0.1))),
    ("float64", np.float64(0.1), np.float32(0.1)),
    ("float32", np.float32(0.1), np.float32(0.1)),
    ("zero_d_float32", np.array(0.25, np.float32), 0.25),
]
if np.finfo(np.longdouble).nmant >= 63:  # x87 extended: one more case a double would round twice
    ROUNDED.append(("longdouble", np.longdouble(1) + np.longdouble(2.0**-24) + np.longdouble(2.0**-60), 1 + 2.0**-23))


@pytest.mark.parametrize("value, expected", [r[1:] for r in ROUNDED], ids=[r[0] for r in ROUNDED])
def test_a_bound_is_its_nearest_float32(value, expected):
    assert seen_as(value, expected)


def test_t_min_1e_3_is_float32_1e_3():
    rays, spheres = scattered_rays(500), scene(30)
    for tree_or_array in (raysphere.closest_hit, raysphere.SphereTree(spheres).closest_hit):
        args = (rays,) if tree_or_array is not raysphere.closest_hit else (rays, spheres)
        assert_hits_equal(tree_or_array(*args, t_min=1e-3), tree_or_array(*args, t_min=np.float32(1e-3)))


@pytest.mark.parametrize("value", [2**128 - 2**103, -(2**128 - 2**103), 10**400, 1e300, np.float64(-1e39)],
                         ids=["halfway_to_2^128", "negative", "10^400", "1e300", "float64"])
def test_a_finite_bound_that_rounds_to_infinity_is_refused(value):
    with pytest.raises(ValueError, match=r"t_max=.* overflows float32 .*pass inf for no bound"):
        raysphere.closest_hit(*sphere_at(1), t_max=value)


@pytest.mark.parametrize("value, same_as", [
    (2**128 - 2**103 - 1, F32_MAX),  # just below halfway to 2^128: the largest float32
    (float("inf"), np.inf),
    (np.float64("nan"), np.nan),
], ids=["largest", "inf", "nan"])
def test_the_largest_finite_bound_infinity_and_nan_are_taken(value, same_as):
    rays, spheres = scattered_rays(200), scene(10)
    expected = raysphere.closest_hit(rays, spheres, t_max=np.float32(same_as))
    assert_hits_equal(raysphere.closest_hit(rays, spheres, t_max=value), expected)
