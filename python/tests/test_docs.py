"""Every complete Python block of the documentation, run as a user runs a script.

tests/docs/doc_blocks.py collects the blocks (a fragment is marked as one and
is not run). Each block is saved as a script in a folder of its own and run by
the interpreter under test, which finds the module as this suite does: the
python preset's build, or the venv it is installed in. Dask scripts start
their clusters in the `if __name__ == "__main__":` guard, as they must.
"""

import os
import subprocess
import sys
from pathlib import Path

import pytest

import raysphere

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "docs"))
import doc_blocks  # noqa: E402

BLOCKS = doc_blocks.complete(ROOT, "python")
# The folder this suite imports raysphere from, first on the scripts' path, whatever the folder they run in.
PATH = os.pathsep.join([str(Path(raysphere.__file__).resolve().parents[1])] +
                       ([os.environ["PYTHONPATH"]] if os.environ.get("PYTHONPATH") else []))


@pytest.mark.parametrize("block", BLOCKS, ids=[block.id for block in BLOCKS])
def test_block_runs_as_a_script(block, tmp_path):
    script = tmp_path / "script.py"
    script.write_text(block.text, encoding="utf-8")
    result = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env={**os.environ, "PYTHONPATH": PATH},
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
    assert result.returncode == 0, f"{block.id} exited with status {result.returncode}:\n{result.stdout}{result.stderr}"
    if block.follows is not None and block.follows.lang == "text":  # the output shown below it
        assert result.stdout == block.follows.text, f"{block.id} printed something else than {block.follows.id}"
