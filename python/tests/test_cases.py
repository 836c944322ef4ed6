"""The seed's hand-checked rays (tests/unit_sphere/cases_test.cpp) through the module,
compared by bits, and the program's report."""

import numpy as np
import pytest

import raysphere
from reference import DATA, assert_bits

nan, inf = np.float32(np.nan), np.float32(np.inf)
NAN = np.uint32(0x7FC00000).view(np.float32)


def f(bits):
    return np.uint32(bits).view(np.float32)


# (name, ray, count, reflected ray where intersect_sphere and reflect_on_sphere find a point, else None)
CASES = [
    ("head_on", [0, 0, -5, 0, 0, 1], 2, [0, 0, -1, 0, 0, -1]),
    ("tangent_ahead", [0, 1, -5, 0, 0, 1], 1, [0, 1, 0, 0, 0, 1]),
    ("tangent_behind", [0, 1, 5, 0, 0, 1], 1, None),  # the only root, t = -5, is behind the origin
    ("miss", [0, 2, -5, 0, 0, 1], 0, None),
    ("origin_inside", [0, 0, 0, 1, 0, 0], 2, [1, 0, 0, -1, 0, 0]),
    ("inside_long_direction", [0, 0, 0, 2, 0, 0], 2, [1, 0, 0, -2, 0, 0]),
    ("long_direction", [0, 0, -5, 0, 0, 2], 2, [0, 0, -1, 0, 0, -2]),
    ("pointing_away", [0, 0, 5, 0, 0, 1], 2, None),
    ("on_sphere_pointing_out", [0, 0, 1, 0, 0, 1], 2, None),  # a root at the origin is not ahead of it
    ("on_sphere_pointing_in", [0, 0, 1, 0, 0, -1], 2, [0, 0, -1, 0, 0, 1]),
    ("negative_zeros", [-0.0, -0.0, -5, -0.0, -0.0, 1], 2, [-0.0, -0.0, -1, -0.0, -0.0, -1]),
    ("zero_direction", [0, 0, -5, 0, 0, 0], 0, None),
    ("negative_zero_direction", [0, 0, 0, -0.0, -0.0, -0.0], 0, None),
    ("direction_too_short", [0, 0, -5, 0, 0, np.float32(1e-23)], 0, None),  # |d|^2 rounds to zero
    ("nan_in_origin", [0, nan, -5, 0, 0, 1], 0, None),
    ("nan_in_direction", [0, 0, -5, 0, 0, nan], 0, None),
    ("infinite_origin", [0, 0, -inf, 0, 0, 1], 0, None),
    ("off_axis_camera_ray", [0.5, 0.25, -3, -0.05, -0.1, 1], 2,
     [f(0x3ECAAF33), f(0x3D2AF332), f(0xBF6AD800), f(0x3F31FDF0), f(0xBCAF8594), f(0xBF3A20F6)]),
    ("squared_length_past_2_pow_127", [0, 0.9, -5, 0, 0, f(0x5F3504F4)], 2,
     [0, f(0x3F666666), f(0xBEDF2D15), 0, f(0x5F0E0745), f(0x5EE076A2)]),
    ("squared_length_overflows", [0, 0, -5, 0, 0, np.float32(2.0**64)], 0, None),  # A and B overflow
]


@pytest.fixture(scope="module")
def table():
    rays = np.array([np.array(c[1], dtype=np.float32) for c in CASES])
    counts = np.array([c[2] for c in CASES], dtype=np.int32)
    found = np.array([c[3] is not None for c in CASES])
    reflected = np.array([np.array(c[3] if c[3] is not None else [NAN] * 6, dtype=np.float32) for c in CASES])
    return rays, counts, found, reflected


def test_cases_one_call(table):
    rays, counts, found, reflected = table
    assert_bits(raysphere.count_intersections(rays), counts)
    points, hit = raysphere.intersect_sphere(rays)
    assert_bits(hit, found)
    assert_bits(points, reflected[:, :3])
    out, hit = raysphere.reflect_on_sphere(rays)
    assert_bits(hit, found)
    assert_bits(out, reflected)


@pytest.mark.parametrize("case", CASES, ids=[c[0] for c in CASES])
def test_case_one_ray(case):
    """One ray of shape (6,): 0-d outputs with the same bits as in the table."""
    name, ray, count, expected = case
    ray = np.array(ray, dtype=np.float32)
    assert raysphere.count_intersections(ray) == count
    out, hit = raysphere.reflect_on_sphere(ray)
    assert hit.shape == () and bool(hit) == (expected is not None)
    assert_bits(out, np.array(expected if expected is not None else [NAN] * 6, dtype=np.float32))


def test_unit_sphere_is_the_unit_sphere_anywhere():
    """closest_hit against the sphere (0, 0, 0, 1) finds the same points where the seed finds one ahead."""
    rays = np.array([[0, 0, -5, 0, 0, 1], [0, 2, -5, 0, 0, 1], [0, 0, -5, 0, 0, nan]], dtype=np.float32)
    hits = raysphere.closest_hit(rays, [[0, 0, 0, 1]])
    assert_bits(hits.found, np.array([True, False, False]))
    assert_bits(hits.t, np.array([4, inf, inf], dtype=np.float32))
    assert_bits(hits.point, np.array([[0, 0, -1], [NAN] * 3, [NAN] * 3], dtype=np.float32))
    assert_bits(hits.normal, np.array([[0, 0, -1], [NAN] * 3, [NAN] * 3], dtype=np.float32))
    assert_bits(hits.index, np.array([0, -1, -1]))
    assert_bits(raysphere.reflect_at(rays, hits)[1:], np.full((2, 6), NAN, dtype=np.float32))


def test_no_spheres_and_no_rays():
    hits = raysphere.closest_hit(np.zeros((2, 6), np.float32), np.zeros((0, 4), np.float32))
    assert_bits(hits.index, np.array([-1, -1]))
    empty = raysphere.closest_hit(np.zeros((0, 3, 6), np.float32), [[0, 0, 0, 1]])
    assert empty.t.shape == (0, 3) and empty.point.shape == (0, 3, 3)
    assert len(raysphere.SphereTree(np.zeros((0, 4), np.float32))) == 0


@pytest.mark.parametrize("ray", [[3, 0, 0.70710677, -1, 0, 0], (3, 0, 0.70710677, -1, 0, 0)], ids=["list", "tuple"])
def test_report_of_the_demo_ray(ray):
    """The demo's ray, given as the program's literals: its report is the program's output, byte for byte."""
    assert raysphere.report(ray) == (DATA / "report.txt").read_text()


def test_report_of_a_miss():
    assert raysphere.report(np.array([0, 2, -5, 0, 0, 1], np.float32)).splitlines()[3:] == [
        "Pas d'intersection", "Pas de reflexion"]


def test_version_is_the_projects():
    import re
    from pathlib import Path

    cmake = (Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    assert raysphere.__version__ == re.search(r"project\(raysphere VERSION (\S+)", cmake).group(1)
