"""Shared fixtures: the repository's ink files and the inkr tool of the same build."""

import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def repository():
    return REPOSITORY


@pytest.fixture(scope="session")
def inkr():
    """The inkr of this build (INK_INKR, set by the build's test), else one on PATH."""
    path = os.environ.get("INK_INKR") or shutil.which("inkr")
    if not path:
        pytest.skip("no inkr: run the tests through ctest, or put inkr on PATH")
    return path


def inkr_picture(inkr, path, width, height, tmp_path, *options):
    """The RGBA pixels of `inkr render` of `path` at width x height, as an H x W x 4 array."""
    from PIL import Image

    output = tmp_path / (pathlib.Path(path).stem + f"-{width}x{height}.png")
    # A sanitizer's run-time preloaded for the interpreter is inkr's own already.
    environment = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    subprocess.run([inkr, "render", str(path), "--size", f"{width}x{height}", "-o", str(output),
                    *options], check=True, capture_output=True, env=environment)
    with Image.open(output) as picture:
        return np.asarray(picture.convert("RGBA"))


def luminance(rgba):
    """The module's grey value of RGBA pixels: (77 R + 150 G + 29 B + 128) / 256."""
    rgb = rgba[..., :3].astype(np.uint32)
    return ((77 * rgb[..., 0] + 150 * rgb[..., 1] + 29 * rgb[..., 2] + 128) >> 8).astype(np.uint8)
