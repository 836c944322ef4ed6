"""The package's surface: selecting hits, what dir() and repr() show."""

import numpy as np
import pytest

import raysphere
from reference import assert_hits_equal
from test_threads import scattered_rays, scene

RAYS = scattered_rays(60).reshape(3, 20, 6)
SPHERES = scene(20)
HITS = raysphere.closest_hit(RAYS, SPHERES)


def test_select_keeps_the_masked_rays_in_order():
    assert HITS.found.any() and not HITS.found.all()
    for mask in (HITS.found, ~HITS.found, np.zeros_like(HITS.found), HITS.index == HITS.index.max()):
        selected = HITS.select(mask)
        assert_hits_equal(selected, raysphere.closest_hit(RAYS[mask], SPHERES))
        assert selected.t.shape == (mask.sum(),) and selected.point.shape == (mask.sum(), 3)


def test_select_of_one_ray_and_a_list_mask():
    one = raysphere.closest_hit(RAYS[0, 0], SPHERES)
    assert_hits_equal(one.select(np.bool_(True)), raysphere.closest_hit(RAYS[0, :1], SPHERES))
    flat = raysphere.closest_hit(RAYS[0], SPHERES)
    assert_hits_equal(flat.select(flat.found.tolist()), flat.select(flat.found))


@pytest.mark.parametrize("mask, error, words", [
    (HITS.found.astype(np.int8), TypeError, ["mask", "bool", "int8"]),
    (HITS.index, TypeError, ["mask", "bool", "int64"]),
    (HITS.found[0], ValueError, ["mask", "(3, 20)", "(20,)"]),
    (HITS.found.reshape(-1), ValueError, ["mask", "(60,)"]),
], ids=["int8", "indices", "fewer_axes", "flattened"])
def test_select_refuses(mask, error, words):
    with pytest.raises(error) as raised:
        HITS.select(mask)
    for word in words:
        assert word in str(raised.value), str(raised.value)


def test_hits_stay_a_tuple_of_fields():
    t, point, normal, index, found = HITS
    assert HITS[0] is t and HITS[-1] is found and HITS[1:3][1] is normal
    assert HITS._fields == ("t", "point", "normal", "index", "found")
    for key in (HITS.found, [0, 1], True, (0, 1), None):
        with pytest.raises(TypeError, match=r"hits\.select\(mask\)"):
            HITS[key]


def test_dir_shows_the_api_not_the_imports():
    import raysphere.dask  # a loaded submodule is part of the package

    names = set(dir(raysphere))
    assert set(raysphere.__all__) <= names and "dask" in names
    assert not names & {"np", "numpy", "math", "os", "numbers", "Fraction", "ModuleType", "Any", "NamedTuple",
                        "Optional", "Tuple", "List", "annotations", "_core", "_bound"}
    assert set(dir(raysphere.dask)) & {"da", "np", "math", "threading", "OrderedDict", "tokenize"} == set()
    assert set(raysphere.dask.__all__) <= set(dir(raysphere.dask))


@pytest.mark.parametrize("m, text", [(0, "0 spheres"), (1, "1 sphere"), (2, "2 spheres")])
def test_tree_repr_counts_spheres(m, text):
    assert repr(raysphere.SphereTree(SPHERES[:m])) == f"raysphere.SphereTree({text})"


def _api_table_names(column):
    """The names docs/api.md's table of routines gives in one language's column."""
    import re
    from pathlib import Path

    text = (Path(__file__).resolve().parents[2] / "docs" / "api.md").read_text(encoding="utf-8")
    table = text.split("## The routines", 1)[1].split("\n\n", 2)[2].split("\n\n", 1)[0]
    header, _, *rows = table.splitlines()
    at = [cell.strip() for cell in header.strip("|").split("|")].index(column)
    return {name for row in rows for name in re.findall(r"`([^`]+)`", row.strip("|").split("|")[at])}


def test_the_api_table_names_every_routine_and_only_those():
    import raysphere.dask

    def exists(name):
        if name == "len(tree)":
            return hasattr(raysphere.SphereTree, "__len__")
        owner, _, attribute = name.rpartition(".")
        scope = {"": raysphere, "tree": raysphere.SphereTree, "hits": raysphere.Hits,
                 "raysphere.dask": raysphere.dask}[owner]
        return hasattr(scope, attribute)

    named = _api_table_names("Python")
    assert {name for name in named if not exists(name)} == set()
    public = (set(raysphere.__all__) - {"Hits", "__version__"}
              | {f"tree.{name}" for name in dir(raysphere.SphereTree) if not name.startswith("_")}
              | {f"raysphere.dask.{name}" for name in raysphere.dask.__all__}
              | {"len(tree)", "hits.select"})
    assert public - named == set(), "routines without a row in docs/api.md"
