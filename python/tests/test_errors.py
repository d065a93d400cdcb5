"""Faults raise a clear Python exception; in a batch it names the drawing, and no image is
drawn from another drawing's strokes."""

import _thread
import signal
import threading
import time

import numpy as np
import pytest

import ink_renderer as ink

GOOD = [np.array([[0.0, 0.0], [10.0, 10.0]])]

BAD_DRAWINGS = [
    ([np.array([[0, 0], [1, 1]], dtype=bool)], TypeError, "found dtype bool"),
    ([np.array([["a", "b"], ["c", "d"]])], TypeError, "expected numbers"),
    ([[[0, 0], [1, "x"]]], TypeError, "expected numbers"),
    ([np.zeros((5, 4))], ValueError, "found shape (5, 4)"),
    ([np.zeros(6)], ValueError, "found shape (6,)"),
    ([np.zeros((2, 2, 2))], ValueError, "found shape (2, 2, 2)"),
    ([[[0, 0], [1, 1, 1], [2]]], ValueError, "not a rectangular array"),
    ([np.array([[0, 0], [np.nan, 1]])], ValueError, "point 1: coordinates not finite"),
    ([np.array([[0, 0], [1, np.inf]])], ValueError, "point 1: coordinates not finite"),
    ([np.array([[0, 0], [2e7, 1]])], ValueError, "point 1: coordinates beyond 1e7"),
    ([np.array([[0, 0, 1], [1, 1, -0.5]])], ValueError, "point 1: pressure"),
    ([np.array([[0, 0, 1], [1, 1, np.nan]])], ValueError, "point 1: pressure"),
    ([], ValueError, "a drawing without points"),
    ([np.zeros((0, 2)), []], ValueError, "a drawing without points"),
    ("strokes", TypeError, "found str"),
    (42, TypeError, "found int"),
    ({"word": "cat"}, ValueError, "needs \"drawing\""),
    ([{"width": 2}], ValueError, "needs \"points\""),
    ([{"points": GOOD[0], "width": -1}], ValueError, "width must be greater than 0"),
    ([{"points": GOOD[0], "color": "plaid"}], ValueError, "color plaid"),
    ([{"points": GOOD[0], "color": 9}], ValueError, "colour code is 1 to 7"),
    ([{"points": GOOD[0], "color": 2.5}], TypeError, "stroke 0: color must be a whole number"),
    ([{"points": GOOD[0], "width": "wide"}], TypeError, "stroke 0: width must be a number"),
    ([{"points": GOOD[0], "highlighter": "yes"}], TypeError, "highlighter must be True or False"),
    ([[[0, 1, 2, 3], [0, 1, 2, 3]], np.zeros((4, 2))], ValueError, "give columns=True"),
]
BAD_IDS = ["bool", "strings", "a string among numbers", "4 columns", "one dimension",
           "three dimensions", "ragged", "NaN", "infinity", "beyond 1e7", "negative pressure",
           "NaN pressure", "no strokes", "empty strokes", "a string", "a number",
           "a mapping without a drawing", "a stroke mapping without points", "negative width",
           "unknown colour", "colour code", "fractional colour", "width as text",
           "highlighter as text", "columns and points mixed"]


@pytest.mark.parametrize("drawing,error,message", BAD_DRAWINGS, ids=BAD_IDS)
def test_bad_drawing(drawing, error, message):
    with pytest.raises(error) as single:
        ink.render(drawing, 32)
    assert message in str(single.value)
    # In a batch the fault names the drawing's index; the drawings around it are good.
    with pytest.raises(error) as batch:
        ink.render_many([GOOD, GOOD, drawing, GOOD], 32)
    assert str(batch.value).startswith("drawing 2: ")
    assert message in str(batch.value)


@pytest.mark.parametrize("options,message", [
    ({"size": 0}, "each side must be from 1 to 16384"),
    ({"size": (16385, 10)}, "each side must be from 1 to 16384"),
    ({"size": (10, -3)}, "each side must be from 1 to 16384"),
    ({"size": (1, 2, 3)}, "size is (height, width)"),
    ({"pen_width": 0}, "pen_width must be greater than 0"),
    ({"pen_width": float("nan")}, "pen_width must be greater than 0"),
    ({"min_width": -1}, "min_width must be from 0"),
    ({"margin": float("inf")}, "margin must be from 0"),
    ({"mode": "RGB"}, "mode must be"),
    ({"mode": "RGBA", "invert": True}, "invert applies to mode \"L\" only"),
], ids=["size 0", "beyond the limit", "negative side", "three sides", "pen 0", "pen NaN",
        "negative minimum", "infinite margin", "unknown mode", "inverted RGBA"])
def test_bad_options(options, message):
    options = dict(options)
    size = options.pop("size", 32)
    with pytest.raises(ValueError) as single:
        ink.render(GOOD, size, **options)
    assert message in str(single.value)
    with pytest.raises(ValueError) as batch:
        ink.render_many([GOOD], size, **options)
    assert message in str(batch.value)


@pytest.mark.parametrize("options,message", [
    ({"size": 32.0}, "size must be a whole number or (height, width), not float"),
    ({"size": "64"}, "size must be a whole number or (height, width), not str"),
    ({"size": (32, 1.5)}, "size's width must be a whole number"),
    ({"size": None}, "size must be a whole number or (height, width), not NoneType"),
    ({"dot_segments": 8.0}, "dot_segments must be a whole number"),
], ids=["float size", "text", "float side", "no size", "float dots"])
def test_options_of_the_wrong_kind(options, message):
    options = dict(options)
    size = options.pop("size", 32)
    with pytest.raises((TypeError, ValueError)) as fault:
        ink.render(GOOD, size, **options)
    assert message in str(fault.value)


def test_numpy_scalars_are_numbers():
    np.testing.assert_array_equal(ink.render(GOOD, np.int64(24)), ink.render(GOOD, 24))
    np.testing.assert_array_equal(ink.render(GOOD, (np.int32(24), np.uint16(24)),
                                             dot_segments=np.int8(8)),
                                  ink.render(GOOD, 24, dot_segments=8))
    wide = [{"points": GOOD[0], "width": np.float32(3), "color": np.int64(2),
             "highlighter": np.bool_(False)}]
    np.testing.assert_array_equal(ink.render(wide, 24, mode="RGBA"),
                                  ink.render([{"points": GOOD[0], "width": 3, "color": 2}], 24,
                                             mode="RGBA"))
    assert ink.hit(GOOD, np.array([0.0, 0.0, 1.0, 1.0])) == [0]


def test_bad_threads_and_out():
    with pytest.raises(ValueError, match="threads must be from 0"):
        ink.render_many([GOOD], 32, threads=-1)
    with pytest.raises(ValueError, match="out must be a writable, C-contiguous uint8 array"):
        ink.render_many([GOOD, GOOD], 32, out=np.zeros((1, 32, 32), np.uint8))
    with pytest.raises(ValueError, match="out must be"):
        ink.render(GOOD, 32, out=np.zeros((32, 32), np.float32))
    with pytest.raises(ValueError, match="out must be"):
        ink.render(GOOD, 32, out=np.zeros((32, 64), np.uint8)[:, ::2])
    with pytest.raises(TypeError, match="out must be a NumPy array"):
        ink.render(GOOD, 32, out=bytearray(32 * 32))


def test_a_fault_in_a_batch_leaves_a_given_array_untouched():
    out = np.full((3, 16, 16), 7, dtype=np.uint8)
    with pytest.raises(ValueError, match="drawing 1: "):
        ink.render_many([GOOD, [np.array([[0, np.nan]])], GOOD], 16, out=out)
    assert (out == 7).all(), "the batch was refused before anything was drawn"


def test_read_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        ink.read(tmp_path / "missing.json")
    with pytest.raises(IsADirectoryError):
        ink.read(tmp_path)
    broken = tmp_path / "broken.json"
    broken.write_text('{"strokes": [{"points": [[0, 0], [1, ]]}]}')
    with pytest.raises(ink.InkFileError) as fault:
        ink.read(broken)
    assert isinstance(fault.value, ValueError)
    assert fault.value.file == str(broken) and fault.value.place == "1:38"
    assert str(fault.value).startswith(f"{broken}:1:38: ")


def test_ctrl_c_stops_render_many_at_once():
    rng = np.random.default_rng(5)
    drawing = ink.Document([rng.uniform(0, 500, size=(300, 2))])
    drawings = [drawing] * 200_000  # a minute of work or more
    timer = threading.Timer(0.3, _thread.interrupt_main)
    started = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            ink.render_many(drawings, 24, threads=2)
    finally:
        timer.cancel()
    # The workers finish the drawing in hand and stop; not minutes, nor seconds.
    assert time.monotonic() - started < 3.0


def test_ctrl_c_stops_render_many_while_it_reads_the_drawings():
    # Reading 800,000 drawings of NumPy strokes takes seconds before any is drawn, with the GIL
    # held and no Python code run: a thread could not interrupt, so a real signal comes, as
    # from a terminal.
    stroke = np.array([[float(i), float(i % 3)] for i in range(4)])
    drawings = [[stroke] * 6] * 800_000

    def interrupt(signum, frame):
        raise KeyboardInterrupt

    before = signal.signal(signal.SIGALRM, interrupt)
    started = time.monotonic()
    signal.setitimer(signal.ITIMER_REAL, 0.2)
    try:
        with pytest.raises(KeyboardInterrupt):
            ink.render_many(drawings, 24, threads=2)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, before)
    assert time.monotonic() - started < 1.5
