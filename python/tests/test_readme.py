"""The README's and docs/python.md's first Python example runs as written."""

import re

import numpy as np
import pytest


@pytest.mark.parametrize("page", ["README.md", "docs/python.md"])
def test_first_python_example_runs(repository, tmp_path, monkeypatch, page):
    text = (repository / page).read_text()
    example = re.search(r"```python\n(.*?)```", text, re.S).group(1)
    assert "ink.render(" in example
    monkeypatch.chdir(tmp_path)
    namespace = {}
    exec(compile(example, page, "exec"), namespace)
    from PIL import Image
    with Image.open(tmp_path / "drawing.png") as picture:
        pixels = np.asarray(picture)
    assert pixels.shape == (64, 128) and pixels.min() == 0 and pixels.max() == 255
    np.testing.assert_array_equal(pixels, namespace["image"])
