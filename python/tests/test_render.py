"""Drawing into arrays: the same pixels as inkr, every way of giving strokes, the options."""

import pathlib

import numpy as np
import pytest

import ink_renderer as ink
from conftest import inkr_picture, luminance

# Real files (tests/data/real, SOURCES.md there) and the examples, at sizes that scale them up,
# down and to another shape.
FILES = [
    ("tests/data/real/17_w3c_hello_example.inkml", 320, 160),
    ("tests/data/real/03_crohme2014_isical_23_em_51.inkml", 256, 256),
    ("tests/data/real/14_imadocsen_sentence_writer10_s1.inkml", 640, 120),
    ("tests/data/real/pf_dev_sample.json", 200, 300),
    ("examples/hello.json", 300, 120),
    ("examples/shapes.inkml", 128, 128),
]


@pytest.mark.parametrize("name,width,height", FILES, ids=[f[0].split("/")[-1] for f in FILES])
def test_render_equals_inkr(repository, inkr, tmp_path, name, width, height):
    path = repository / name
    expected = inkr_picture(inkr, path, width, height, tmp_path)
    document = ink.read(path)
    # inkr frames a drawing without a canvas 16 pixels from the edges (fit="inkr": measured at a
    # first scale and tessellated again at the one that fills the room), draws dots of the
    # configuration's 16 segments at any width and samples the curve every pixel.
    rgba = ink.render(document, (height, width), margin=16, mode="RGBA", dot_segments=16,
                      spacing=1, fit="inkr")
    assert rgba.shape == (height, width, 4)
    np.testing.assert_array_equal(rgba, expected)
    grey = ink.render(document, (height, width), margin=16, dot_segments=16, spacing=1,
                      fit="inkr")
    np.testing.assert_array_equal(grey, luminance(expected))
    assert (grey < 128).any(), "the picture has ink"


@pytest.mark.parametrize("number", [1, 3, 20])
def test_quickdraw_record_equals_inkr(repository, inkr, tmp_path, number):
    path = repository / "tests/data/real/quickdraw_ptslab_angel.json"
    expected = inkr_picture(inkr, path, 96, 80, tmp_path, "--record", str(number))
    record = list(ink.quickdraw(path))[number - 1]
    np.testing.assert_array_equal(
        ink.render(record, (80, 96), margin=16, dot_segments=16, spacing=1, mode="RGBA",
                   fit="inkr"),
        expected)
    # The module's own spacing, two pixels between curve samples, is inkr's --spacing 2.
    np.testing.assert_array_equal(
        ink.render(record, (80, 96), margin=16, dot_segments=16, mode="RGBA", fit="inkr"),
        inkr_picture(inkr, path, 96, 80, tmp_path, "--record", str(number), "--spacing", "2"))


def ink_box(image):
    rows, cols = np.nonzero(image < 250)
    return np.array([cols.min(), rows.min(), cols.max(), rows.max()])


# A pen 20 pixels wide whose pressure falls towards the right end: framed by the points and pens
# it would sit a pixel to the left of its drawn strokes' centre, so that the move matters.
FALLING = [{"points": [[0, 0, 1], [40, 100, 1], [80, 0, 0.1]]}]


@pytest.mark.parametrize("name,width,height", FILES + [
    ("tests/data/real/quickdraw_ptslab_angel.json", 64, 64),
    ("tests/data/real/quickdraw_ptslab_angel.json", 256, 256),
    (None, 128, 128),
], ids=[f[0].split("/")[-1] for f in FILES] + ["quickdraw 64", "quickdraw 256", "falling"])
def test_framing_by_the_strokes_in_one_tessellation_lands_where_inkrs_framing_does(
        repository, name, width, height):
    if name is None:
        drawings, pen = [FALLING], 20
    elif name.endswith("angel.json"):
        drawings, pen = list(ink.quickdraw(repository / name))[:8], 2
    else:
        drawings, pen = [ink.read(repository / name)], 2
    # At margin 0 the strokes drawn would reach the image's edges: refitted from their one
    # tessellation's measurement instead.
    for drawing, margin in [(d, m) for d in drawings for m in (2, 0)]:
        once = ink.render(drawing, (height, width), pen_width=pen, margin=margin)
        twice = ink.render(drawing, (height, width), pen_width=pen, margin=margin, fit="inkr")
        # Scaled and centred alike but for the curve's overshoot beyond its points: the ink's box
        # within a pixel of inkr's on every side, and none of the ink cut or lost.
        assert np.abs(ink_box(once) - ink_box(twice)).max() <= 1, margin
        mass_once, mass_twice = (255 - once.astype(np.int64)).sum(), \
            (255 - twice.astype(np.int64)).sum()
        assert abs(mass_once - mass_twice) <= 0.02 * mass_twice, margin


def test_render_equals_inkr_simple_and_pen_widths(repository, inkr, tmp_path):
    path = repository / "tests/data/real/05_crohme_MfrDB1843_xyt.inkml"
    expected = inkr_picture(inkr, path, 300, 200, tmp_path, "--simple", "--pen-width", "5",
                            "--min-width", "2")
    actual = ink.render(ink.read(path), (200, 300), margin=16, mode="RGBA", smooth=False,
                        pen_width=5, min_width=2, dot_segments=16, spacing=1, fit="inkr")
    np.testing.assert_array_equal(actual, expected)


POINTS = np.array([[10, 12], [40, 50], [70, 20], [90, 60]], dtype=np.float64)
SECOND = np.array([[15, 70], [85, 75]], dtype=np.float64)


@pytest.mark.parametrize("strokes", [
    [POINTS.astype(np.int32), SECOND.astype(np.int16)],
    [POINTS.astype(np.float32), SECOND.astype(np.uint8)],
    [POINTS.tolist(), [tuple(p) for p in SECOND]],
    [np.column_stack([POINTS, np.ones(4)]), np.column_stack([SECOND, np.ones(2)])],
    {"drawing": [POINTS.T.tolist(), SECOND.T.tolist()]},
    [POINTS.T.tolist(), SECOND.T],
    [{"points": POINTS}, {"points": SECOND, "width": None}],
    np.stack([POINTS[:2], SECOND]),
], ids=["int arrays", "float32 and uint8", "lists", "N x 3 at pressure 1",
        "Quick, Draw! record", "[xs, ys] columns", "mappings", "one 3-D array"])
def test_every_form_of_strokes_draws_the_same(strokes):
    if isinstance(strokes, np.ndarray):  # two strokes of two points each
        reference = [POINTS[:2], SECOND]
    else:
        reference = [POINTS, SECOND]
    expected = ink.render(reference, (64, 96))
    np.testing.assert_array_equal(ink.render(strokes, (64, 96)), expected)
    assert (expected < 100).sum() > 50


def test_columns_settle_shapes_that_could_be_either():
    xs_ys = [[0, 50], [0, 30]]  # as columns: (0, 0) to (50, 30); as points: (0, 50) to (0, 30)
    as_columns = ink.render([xs_ys], (40, 60), columns=True)
    np.testing.assert_array_equal(as_columns, ink.render([[[0, 0], [50, 30]]], (40, 60)))
    np.testing.assert_array_equal(ink.render([xs_ys], (40, 60)),
                                  ink.render([xs_ys], (40, 60), columns=False))
    # One stroke that can only be columns settles the whole drawing.
    np.testing.assert_array_equal(
        ink.render([xs_ys, [[10, 20, 30, 40], [5, 5, 5, 5]]], (40, 60)),
        ink.render([[[0, 0], [50, 30]], [[10, 5], [20, 5], [30, 5], [40, 5]]], (40, 60)))


def test_invert_mode_and_size_forms():
    strokes = [POINTS]
    grey = ink.render(strokes, 80)
    assert grey.shape == (80, 80) and grey.dtype == np.uint8
    np.testing.assert_array_equal(ink.render(strokes, (80, 80), invert=True), 255 - grey)
    rgba = ink.render(strokes, (80, 80), mode="RGBA")
    assert rgba.shape == (80, 80, 4) and (rgba[..., 3] == 255).all()
    np.testing.assert_array_equal(grey, luminance(rgba))
    assert grey[0, 0] == 255 and grey.min() == 0
    # Colours and their anti-aliased edges, at a size whose pixel count is no multiple of the
    # sixteen pixels the grey conversion takes at once.
    coloured = [{"points": POINTS, "color": "red", "width": 7},
                {"points": SECOND, "color": "green", "width": 11}]
    rgba = ink.render(coloured, (37, 29), mode="RGBA")
    np.testing.assert_array_equal(ink.render(coloured, (37, 29)), luminance(rgba))
    np.testing.assert_array_equal(ink.render(coloured, (37, 29), invert=True),
                                  255 - luminance(rgba))
    assert len(np.unique(luminance(rgba))) > 10


def test_widths_colours_and_pen():
    thin = ink.render([POINTS], 96, pen_width=1)
    thick = ink.render([POINTS], 96, pen_width=6)
    assert (thick < 128).sum() > 3 * (thin < 128).sum()
    wide = ink.render([{"points": POINTS, "width": 40}], 96, fit=False)
    narrow = ink.render([{"points": POINTS, "width": 4}], 96, fit=False)
    assert (wide < 128).sum() > 5 * (narrow < 128).sum()
    red = ink.render([{"points": POINTS, "color": "red"}], 96, mode="RGBA", fit=False)
    inked = red[..., 0].astype(int) - red[..., 1] > 100
    assert inked.sum() > 50, "red ink is red"
    assert ink.render([{"points": POINTS, "color": 2}], 96, mode="RGBA", fit=False).tobytes() == \
        red.tobytes()


def test_unfitted_coordinates_are_pixels():
    image = ink.render([[[20, 30], [20, 30.01]]], (64, 64), fit=False, pen_width=4)
    rows, cols = np.nonzero(image < 128)
    assert abs(rows.mean() - 30) < 1 and abs(cols.mean() - 20) < 1


def test_fitted_drawing_is_centred_inside_the_margin():
    image = ink.render([[[0, 0], [1000, 500]]], (100, 200), margin=10)
    rows, cols = np.nonzero(image < 250)
    assert cols.min() >= 9 and cols.max() <= 190
    assert abs((cols.min() + cols.max()) / 2 - 99.5) < 1.5
    assert abs((rows.min() + rows.max()) / 2 - 49.5) < 1.5


def test_out_is_drawn_into_in_place():
    out = np.zeros((3, 40, 50), dtype=np.uint8)
    result = ink.render_many([[POINTS]] * 3, (40, 50), out=out)
    assert result is out or np.shares_memory(result, out)
    np.testing.assert_array_equal(out[1], ink.render([POINTS], (40, 50)))
    single = np.zeros((40, 50), dtype=np.uint8)
    ink.render([POINTS], (40, 50), out=single)
    np.testing.assert_array_equal(single, out[0])


def test_document_made_from_strokes_keeps_them():
    document = ink.Document([POINTS, {"points": SECOND, "width": 3, "color": "blue",
                                      "highlighter": True}])
    assert len(document) == 2 and document.point_count == 6
    np.testing.assert_array_equal(document.strokes[0][:, :2], POINTS)
    assert document.strokes[0].shape == (4, 3) and (document.strokes[0][:, 2] == 1).all()
    assert document.widths == [None, 3.0]
    assert document.colors == [1, 5] and document.highlighters == [False, True]
    assert document.canvas is None
    np.testing.assert_array_equal(ink.render(document, 64),
                                  ink.render([POINTS, {"points": SECOND, "width": 3,
                                                       "color": "blue", "highlighter": True}],
                                             64))


def test_read_keeps_what_the_file_says(repository):
    document = ink.read(repository / "examples/hello.json")
    assert document.canvas == (0.0, 0.0, 600.0, 240.0)
    assert len(document) > 0 and document.widths[0] == 32.0
    assert all(s.dtype == np.float32 and s.shape[1] == 3 for s in document.strokes)
    assert 0 < document.strokes[0][:, 2].min() < 1, "pressure read"


@pytest.mark.parametrize("smooth", [True, False], ids=["smoothed", "straight"])
def test_a_tap_of_repeated_points_draws_a_dot(smooth):
    # Quick, Draw! records taps as strokes of two or more equal points.
    dot = ink.render([[[20, 12]]], (24, 40), fit=False, pen_width=4, smooth=smooth)
    assert (dot < 128).sum() >= 9
    for tap in ([[20, 12], [20, 12]], [[20, 12]] * 5):
        np.testing.assert_array_equal(
            ink.render([tap], (24, 40), fit=False, pen_width=4, smooth=smooth), dot)
    pressed = ink.render([[[20, 12, 0.5], [20, 12, 1.0]]], (24, 40), fit=False, pen_width=4,
                         smooth=smooth)
    np.testing.assert_array_equal(pressed, dot)
    vertices, blocks = ink.tessellate([[[20, 12], [20, 12]]], smooth=smooth)
    assert np.ptp(vertices[:, 0]) > 1.5, "the dot has its size"


def test_framing_by_points_lands_where_framing_by_strokes_does(repository):
    records = list(ink.quickdraw(repository / "tests/data/real/quickdraw_ptslab_angel.json"))
    for record in records[:8]:
        drawn = ink.render(record, 64)
        quick = ink.render(record, 64, fit="points")
        for image in (drawn, quick):
            rows, cols = np.nonzero(image < 250)
            assert rows.min() >= 1 and cols.min() >= 1, "inside the margin"
            assert rows.max() <= 62 and cols.max() <= 62
        # The same picture but for the curve's overshoot beyond its points: within a pixel.
        a, b = np.nonzero(drawn < 128), np.nonzero(quick < 128)
        assert abs(a[0].mean() - b[0].mean()) < 1 and abs(a[1].mean() - b[1].mean()) < 1
    np.testing.assert_array_equal(ink.render_many(records, 48, fit="points")[5],
                                  ink.render(records[5], 48, fit="points"))
    with pytest.raises(ValueError, match="fit is True"):
        ink.render(records[0], 48, fit="canvas")


def test_a_canvas_for_every_drawing_keeps_their_places():
    small = [[[10, 10], [30, 10]]]
    large = [[[0, 0], [200, 200]]]
    canvas = (0, 0, 256, 256)
    images = ink.render_many([small, large], 64, canvas=canvas)
    # As cv2 users draw: the coordinates times 64 / 256, nothing refitted.
    rows, cols = np.nonzero(images[0] < 128)
    assert abs(rows.mean() - 10 * 64 / 256) < 1 and cols.min() >= 1 and cols.max() <= 9
    np.testing.assert_array_equal(images[0],
                                  ink.render([[[2.5, 2.5], [7.5, 2.5]]], 64, fit=False))
    # A canvas of another shape is fitted and centred.
    wide = ink.render(small, (32, 64), canvas=(0, 0, 64, 64))
    assert (wide[:, :16] == 255).all() and (wide[:, 48:] == 255).all()
    # The document's own canvas gives way to the one asked for.
    document = ink.read(pathlib.Path(__file__).parents[2] / "examples/hello.json")
    assert document.canvas == (0.0, 0.0, 600.0, 240.0)
    # Twice the file's canvas: the drawing fills the top left quarter of the image.
    quarter = ink.render(document, (80, 200), canvas=(0, 0, 1200, 480))
    rows, cols = np.nonzero(quarter < 200)
    assert rows.max() < 42 and cols.max() < 102 and cols.max() > 60
    for bad in [(0, 0, 0, 10), (0, 0, 10), (0, float("nan"), 10, 10), "canvas"]:
        with pytest.raises((ValueError, TypeError), match="canvas"):
            ink.render(small, 32, canvas=bad)
