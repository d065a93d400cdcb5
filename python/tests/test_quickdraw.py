"""Quick, Draw! ndjson: records in both forms, and a bad line that names its line."""

import json

import numpy as np
import pytest

import ink_renderer as ink

SIMPLIFIED = {"word": "cat", "countrycode": "DE", "timestamp": "2017-03-01 20:41:36.70725 UTC",
              "recognized": True, "key_id": "5201136883597312",
              "drawing": [[[10, 50, 200], [20, 90, 30]], [[0, 255], [128, 128]]]}
RAW = {"word": "cat", "countrycode": "US", "timestamp": "2017-03-02 10:00:00 UTC",
       "recognized": False, "key_id": 4503599627370496,
       "drawing": [[[100.5, 180, 260.25], [40, 90, 55], [0, 16, 33]]]}


def write(path, lines):
    path.write_text("\n".join(lines) + "\n")
    return path


def test_both_forms(tmp_path):
    path = write(tmp_path / "cat.ndjson", [json.dumps(SIMPLIFIED), "", json.dumps(RAW)])
    records = list(ink.quickdraw(path))
    assert len(records) == 2
    first, second = records
    assert (first.word, first.countrycode, first.recognized, first.key_id) == \
        ("cat", "DE", True, "5201136883597312")
    assert first.timestamp == SIMPLIFIED["timestamp"] and not first.raw
    assert [s.shape for s in first.strokes] == [(3, 2), (2, 2)]
    np.testing.assert_array_equal(first.strokes[0], [[10, 20], [50, 90], [200, 30]])
    assert second.raw and second.recognized is False and second.key_id == "4503599627370496"
    np.testing.assert_array_equal(second.strokes[0],
                                  [[100.5, 40, 0], [180, 90, 16], [260.25, 55, 33]])
    # A record draws as its drawing, and as the parsed JSON of its line.
    image = ink.render(first, 64)
    np.testing.assert_array_equal(image, ink.render(first.drawing, 64))
    np.testing.assert_array_equal(image, ink.render(SIMPLIFIED, 64))
    np.testing.assert_array_equal(ink.render(second, 64), ink.render(RAW, 64))
    np.testing.assert_array_equal(ink.render_many(records, 64)[0], image)


@pytest.mark.parametrize("line,message", [
    ('{"word": "cat", "drawing": [[[1, 2], [3, 4]]', "2:"),
    ('[1, 2]', "expected a record"),
    ('{"word": "cat"}', 'no "drawing"'),
    ('{"drawing": [[[1, 2], [3]]]}', "drawing/0: xs, ys differ in length"),
    ('{"drawing": [[[1, "x"], [3, 4]]]}', "drawing/0: point 1: expected a number"),
    ('{"drawing": [[[1, 2], [3, 4], [0, -5]]]}', "a time is a number of milliseconds"),
    ('{"drawing": [[[1e300, 2], [3, 4]]]}', "a coordinate beyond"),
    ('{"word": 5, "drawing": []}', "word: expected a string"),
    ('{"recognized": "yes", "drawing": []}', "recognized: expected true or false"),
], ids=["truncated", "not an object", "no drawing", "lengths", "a string", "negative time",
        "huge", "word", "recognized"])
def test_bad_line_names_its_line_and_the_next_go_on(tmp_path, line, message):
    path = write(tmp_path / "bad.ndjson", [json.dumps(SIMPLIFIED), line, json.dumps(RAW)])
    reader = ink.quickdraw(path)
    assert next(reader).countrycode == "DE"
    with pytest.raises(ink.InkFileError) as fault:
        next(reader)
    assert fault.value.place.startswith("2")
    assert str(fault.value).startswith(f"{path}:2")
    assert message in str(fault.value)
    assert next(reader).countrycode == "US"
    with pytest.raises(StopIteration):
        next(reader)


def test_a_json_array_of_records(tmp_path):
    path = tmp_path / "cats.json"
    path.write_text(json.dumps([SIMPLIFIED, {"drawing": "no strokes"}, RAW], indent=1))
    reader = ink.quickdraw(path)
    first = next(reader)
    assert first.key_id == SIMPLIFIED["key_id"]
    with pytest.raises(ink.InkFileError) as fault:
        next(reader)
    assert fault.value.place == "/1"
    assert next(reader).raw
    with pytest.raises(StopIteration):
        next(reader)
    broken = tmp_path / "broken.json"
    broken.write_text("[" + json.dumps(SIMPLIFIED) + ",")
    with pytest.raises(ink.InkFileError, match="not JSON"):
        ink.quickdraw(broken)


def test_missing_file(tmp_path):
    with pytest.raises(FileNotFoundError):
        ink.quickdraw(tmp_path / "none.ndjson")


def test_records_and_documents_pickle(tmp_path):
    import pickle

    path = write(tmp_path / "cat.ndjson", [json.dumps(SIMPLIFIED), json.dumps(RAW)])
    for record in ink.quickdraw(path):
        copy = pickle.loads(pickle.dumps(record))
        assert (copy.word, copy.countrycode, copy.recognized, copy.key_id, copy.timestamp,
                copy.raw) == (record.word, record.countrycode, record.recognized, record.key_id,
                              record.timestamp, record.raw)
        for a, b in zip(copy.strokes, record.strokes):
            np.testing.assert_array_equal(a, b)
        np.testing.assert_array_equal(ink.render(copy, 48), ink.render(record, 48))
    document = ink.Document([{"points": [[0, 0, 0.5], [9, 4, 1]], "width": 3, "color": "red",
                              "highlighter": True}, [[1, 1], [2, 8]]])
    copy = pickle.loads(pickle.dumps(document))
    assert (copy.widths, copy.colors, copy.highlighters, copy.ids, copy.canvas) == \
        (document.widths, document.colors, document.highlighters, document.ids, document.canvas)
    np.testing.assert_array_equal(ink.render(copy, 32, mode="RGBA"),
                                  ink.render(document, 32, mode="RGBA"))
    broken = pickle.dumps(document).replace(b"\x00\x00\x00?", b"\x00\x00\xc0\x7f")  # NaN
    with pytest.raises(ValueError, match="out of range"):
        pickle.loads(broken)
