"""Tessellation for one's own GPU code: the vertices and blocks inkr tessellate writes."""

import json
import os
import subprocess

import numpy as np
import pytest

import ink_renderer as ink


@pytest.mark.parametrize("name,simple", [
    ("tests/data/real/17_w3c_hello_example.inkml", False),
    ("tests/data/real/pf_dev_sample.json", False),
    ("examples/shapes.inkml", True),
], ids=["hello", "perfect-freehand", "shapes, straight segments"])
def test_tessellate_equals_inkr_geometry(repository, inkr, tmp_path, name, simple):
    output = tmp_path / "geometry.json"
    environment = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    subprocess.run([inkr, "tessellate", str(repository / name), "-o", str(output)] +
                   (["--simple"] if simple else []), check=True, env=environment)
    geometry = json.loads(output.read_text())["geometry"]
    document = ink.read(repository / name)
    # inkr tessellates in the file's units, a stroke without a width 2 units wide (half width 1).
    vertices, blocks = ink.tessellate(document, smooth=not simple, dot_segments=16)
    assert vertices.dtype == np.float32 and vertices.shape[1] == 4
    assert blocks.dtype == np.uint32 and blocks.shape[1] == 3
    expected = np.array(geometry["vertices"], dtype=np.float32)
    np.testing.assert_array_equal(vertices, expected)
    ids = [document.ids[stroke] for stroke in blocks[:, 0]]
    assert ids == [b["id"] for b in geometry["blocks"]]
    np.testing.assert_array_equal(blocks[:, 1:], [[b["start"], b["count"]] for b in
                                                  geometry["blocks"]])


def test_tessellate_strokes_from_python():
    wide = {"points": [[0, 0], [30, 0]], "width": 10}
    vertices, blocks = ink.tessellate([[[0, 20], [30, 20]], [], wide])
    assert blocks[:, 0].tolist() == [0, 2], "the empty stroke has no block"
    first = vertices[blocks[0, 1]:blocks[0, 1] + blocks[0, 2]]
    second = vertices[blocks[1, 1]:blocks[1, 1] + blocks[1, 2]]
    assert np.abs(first[:, 1] - 20).max() == pytest.approx(1, abs=1e-5)  # pen 2: half width 1
    assert np.abs(second[:, 1]).max() == pytest.approx(5, abs=1e-5)
    assert set(np.unique(vertices[:, 3])) <= {0.0, 1.0, 2.0}
    assert blocks[-1, 1] + blocks[-1, 2] == len(vertices)
    with pytest.raises(ValueError, match="stroke 0: point 0: coordinates not finite"):
        ink.tessellate([[[np.nan, 0], [1, 1]]])


def test_hit_finds_every_stroke_touching_the_rectangle():
    strokes = [[[0, 0], [100, 0]],          # y = 0, 1 unit either side
               [[0, 50], [100, 50]],        # y = 50
               [[0, 50], [100, 50]],        # the same line, drawn over the other
               {"points": [[50, 80], [50, 120]], "width": 10}]  # x = 45 to 55
    assert ink.hit(strokes, (40, -5, 60, 60)) == [0, 1, 2]
    assert ink.hit(strokes, (0, 1.5, 100, 48.5)) == []
    assert ink.hit(strokes, (0, 0.9, 100, 1.0)) == [0], "the outline reaches 1 unit out"
    assert ink.hit(strokes, (54, 100, 60, 101)) == [3]
    assert ink.hit(strokes, (56, 100, 60, 101)) == []
    document = ink.Document(strokes)
    assert ink.hit(document, (-1e6, -1e6, 1e6, 1e6)) == [0, 1, 2, 3]
    with pytest.raises(ValueError, match="rect is"):
        ink.hit(strokes, (0, 0, 1))
    with pytest.raises(ValueError, match="rect is"):
        ink.hit(strokes, (0, 0, float("nan"), 1))
