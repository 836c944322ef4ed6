"""Builds the extension raysphere._core with this project's own CMake build
(python/CMakeLists.txt), so that it gets the library's flags; the version is
CMake's project VERSION."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def cmake_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(raysphere\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target_dir = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build_dir = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DRAYSPHERE_BUILD_PYTHON=ON", "-DRAYSPHERE_BUILD_PYTHON_TESTS=OFF",
            "-DRAYSPHERE_BUILD_TESTS=OFF", "-DRAYSPHERE_BUILD_DEMO=OFF", "-DRAYSPHERE_BUILD_EXAMPLES=OFF",
            "-DRAYSPHERE_INSTALL=OFF",
            f"-DPython_EXECUTABLE={sys.executable}",
            f"-DRAYSPHERE_PYTHON_MODULE_DIR={target_dir}",
        ]
        if shutil.which("ninja") and not (build_dir / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "raysphere_python", "-j", jobs], check=True)


setup(
    version=cmake_version(),
    packages=["raysphere"],
    package_dir={"": "python"},
    package_data={"raysphere": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("raysphere._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
