"""Every function against the C++ reference vectors of tests/data, compared by bits,
over the rays in one row, under other leading shapes and on 1 and 2 threads."""

import numpy as np
import pytest

import raysphere
from reference import assert_bits, assert_hits_equal, sphere_vectors, unit_vectors

# The vectors' rays in the leading shapes a caller may use: one row, a grid, and
# a 3-D stack; every shape holds all of them.
SHAPES = [(-1,), (2, -1), (3, 1, -1)]


def shaped(array, shape, width):
    n = array.shape[0] - array.shape[0] % 6  # divisible by every shape above
    return array[:n].reshape(shape + (width,) if width else shape)


UNIT_ROUTINES = [
    # (routine, expected found column, expected output column, width)
    (raysphere.intersect_sphere, "hit", "point", 3),
    (raysphere.reflect_on_sphere, "reflected", "out", 6),
    (raysphere.intersect_from_surface, "surface_hit", "surface_point", 3),
    (raysphere.reflect_from_surface, "surface_reflected", "surface_out", 6),
]


@pytest.mark.parametrize("shape", SHAPES)
@pytest.mark.parametrize("threads", [1, 2])
def test_count_intersections(shape, threads):
    v = unit_vectors()
    counts = raysphere.count_intersections(shaped(v["rays"], shape, 6), threads=threads)
    assert_bits(counts, shaped(v["count"], shape, None))


@pytest.mark.parametrize("shape", SHAPES)
@pytest.mark.parametrize("threads", [1, 2])
@pytest.mark.parametrize("routine, found, output, width", UNIT_ROUTINES, ids=lambda r: getattr(r, "__name__", ""))
def test_unit_sphere_routines(routine, found, output, width, shape, threads):
    v = unit_vectors()
    out, hit = routine(shaped(v["rays"], shape, 6), threads=threads)
    assert_bits(hit, shaped(v[found], shape, None))
    assert_bits(out, shaped(v[output], shape, width))


def test_single_sphere_lines_and_reflect_at():
    """The i lines: closest_hit over one sphere is its intersect_sphere; reflect_at at that hit."""
    v, _ = sphere_vectors()
    for k in range(len(v["rays"])):
        hits = raysphere.closest_hit(v["rays"][k], v["spheres"][k:k + 1], v["t_min"][k], v["t_max"][k])
        expected = raysphere.Hits(v["t"][k], v["point"][k], v["normal"][k], np.int64(0 if v["found"][k] else -1),
                                  np.bool_(v["found"][k]))
        assert_hits_equal(hits, expected)
        assert_bits(raysphere.reflect_at(v["rays"][k], hits), v["reflected"][k])


def scene_lines():
    _, scenes = sphere_vectors()
    for number, scene in enumerate(scenes):
        lines = scene["lines"]
        # The c lines of a scene share nothing but the spheres: group them by interval.
        for interval in sorted({(float(l["t_min"]), float(l["t_max"])) for l in lines}, key=repr):
            group = [l for l in lines if (float(l["t_min"]), float(l["t_max"])) == interval]
            yield number, scene["spheres"], group


def expected_hits(group):
    return raysphere.Hits(*(np.array([l[k] for l in group]) for k in ("t", "point", "normal", "index", "found")))


@pytest.mark.parametrize("threads", [1, 2])
def test_closest_hit_and_tree_on_scenes(threads):
    """The c lines: closest_hit and occluded over each scene, over the array and the tree."""
    for _, spheres, group in scene_lines():
        rays = np.array([l["ray"] for l in group])
        t_min, t_max = group[0]["t_min"], group[0]["t_max"]
        expected = expected_hits(group)
        assert_hits_equal(raysphere.closest_hit(rays, spheres, t_min, t_max, threads=threads), expected)
        tree = raysphere.SphereTree(spheres)
        assert_hits_equal(tree.closest_hit(rays, t_min, t_max, threads=threads), expected)
        assert_bits(tree.occluded(rays, t_min, t_max, threads=threads), expected.found)
        assert_bits(raysphere.occluded(rays, spheres, t_min, t_max, threads=threads), expected.found)


def test_scenes_with_each_line_over_its_own_interval():
    """The c lines of a scene in one call, each ray over its line's interval: per-ray bounds."""
    _, scenes = sphere_vectors()
    for scene in scenes:
        lines = scene["lines"]
        rays = np.array([l["ray"] for l in lines])
        t_min, t_max = (np.array([l[k] for l in lines], np.float32) for k in ("t_min", "t_max"))
        expected = expected_hits(lines)
        assert_hits_equal(raysphere.closest_hit(rays, scene["spheres"], t_min, t_max), expected)
        tree = raysphere.SphereTree(scene["spheres"])
        assert_hits_equal(tree.closest_hit(rays, t_min, t_max), expected)
        assert_bits(tree.occluded(rays, t_min, t_max), expected.found)
        assert_bits(raysphere.occluded(rays, scene["spheres"], t_min, t_max), expected.found)


def test_tree_update_answers_as_a_fresh_tree():
    """update moves the spheres: the scenes' answers after moving another scene's tree onto them."""
    by_size = {}
    for spheres, group in ((s, g) for _, s, g in scene_lines()):
        by_size.setdefault(len(spheres), []).append((spheres, group))
    updated = 0
    for pairs in by_size.values():
        tree = raysphere.SphereTree(np.zeros_like(pairs[0][0]))
        for spheres, group in pairs:
            tree.update(spheres)
            rays = np.array([l["ray"] for l in group])
            assert_hits_equal(tree.closest_hit(rays, group[0]["t_min"], group[0]["t_max"]), expected_hits(group))
            updated += 1
    assert updated > 0
