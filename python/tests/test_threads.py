"""Threads: a batch gives the same arrays on any number of workers, and Python threads may
render at once (each call releases the GIL)."""

import concurrent.futures

import numpy as np
import pytest

import ink_renderer as ink


def drawings(count, seed=7):
    """Quick, Draw!-like drawings: 2 to 9 strokes of 5 to 40 points in 0..255."""
    rng = np.random.default_rng(seed)
    result = []
    for _ in range(count):
        strokes = []
        for _ in range(rng.integers(2, 10)):
            steps = rng.normal(0, 6, size=(rng.integers(5, 41), 2))
            strokes.append(np.clip(rng.uniform(0, 255, 2) + np.cumsum(steps, axis=0), 0, 255))
        result.append(strokes)
    return result


@pytest.mark.parametrize("size,mode", [((64, 64), "L"), ((48, 80), "RGBA")])
def test_any_thread_count_gives_the_same_arrays(size, mode):
    batch = drawings(60)
    one = ink.render_many(batch, size, threads=1, mode=mode)
    assert one.shape == (60, *size) + ((4,) if mode == "RGBA" else ())
    for threads in (2, 0, 7):
        np.testing.assert_array_equal(ink.render_many(batch, size, threads=threads, mode=mode),
                                      one)
    for i in (0, 17, 59):
        np.testing.assert_array_equal(ink.render(batch[i], size, mode=mode), one[i])
    assert len({one[i].tobytes() for i in range(60)}) == 60, "every drawing its own image"


def test_documents_and_records_share_across_a_batch():
    batch = [ink.Document(d) for d in drawings(5)]
    images = ink.render_many(batch * 4, 32, threads=4)
    for k in range(4):
        np.testing.assert_array_equal(images[5 * k:5 * k + 5], images[:5])


def test_four_python_threads_render_at_once():
    batch = drawings(40, seed=3)
    expected = ink.render_many(batch, 64, threads=1)
    singles = np.stack([ink.render(d, 64) for d in batch])
    np.testing.assert_array_equal(singles, expected)

    def work(k):
        if k % 2:
            return ink.render_many(batch, 64, threads=2)
        return np.stack([ink.render(d, 64) for d in batch])

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for result in pool.map(work, range(8)):
            np.testing.assert_array_equal(result, expected)


def test_render_iter_batches_and_names_the_whole_index():
    batch = drawings(25)
    expected = ink.render_many(batch, 32)
    pieces = list(ink.render_iter(iter(batch), 32, batch=10))
    assert [len(p) for p in pieces] == [10, 10, 5]
    np.testing.assert_array_equal(np.concatenate(pieces), expected)
    broken = batch[:13] + [[np.array([[np.nan, 0]])]] + batch[13:]
    with pytest.raises(ValueError, match="^drawing 13: "):
        list(ink.render_iter(broken, 32, batch=10))
    with pytest.raises(ValueError, match="batch must be"):
        next(ink.render_iter(batch, 32, batch=0))
