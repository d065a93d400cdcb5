"""The Dask example on a LocalCluster of two worker processes on loopback writes the arrays a
plain loop over the shards gives."""

import importlib.util
import json

import numpy as np
import pytest

import ink_renderer as ink


def load_example(repository):
    path = repository / "python/examples/dask_render.py"
    spec = importlib.util.spec_from_file_location("dask_render", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def write_shards(folder, rng):
    folder.mkdir()
    for shard in range(3):
        lines = []
        for k in range(20 + shard):
            strokes = []
            for _ in range(rng.integers(2, 6)):
                n = int(rng.integers(5, 30))
                xy = np.clip(rng.uniform(0, 255, 2) + np.cumsum(rng.normal(0, 8, (n, 2)), 0),
                             0, 255).round().astype(int)
                strokes.append([xy[:, 0].tolist(), xy[:, 1].tolist()])
            lines.append(json.dumps({"word": f"w{shard}", "countrycode": "FR", "recognized": True,
                                     "key_id": str(1000 * shard + k), "drawing": strokes}))
        if shard == 1:
            lines.insert(3, '{"word": "broken", "drawing": [[[1, 2]')
        (folder / f"shard{shard}.ndjson").write_text("\n".join(lines) + "\n")


def test_dask_local_cluster_equals_a_plain_loop(repository, tmp_path):
    pytest.importorskip("dask.distributed")
    from dask.distributed import Client, LocalCluster

    example = load_example(repository)
    write_shards(tmp_path / "in", np.random.default_rng(11))
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        results = example.render_folder(tmp_path / "in", tmp_path / "out", client, size=48)
    assert [(r[1], r[2]) for r in results] == [(20, 0), (21, 1), (22, 0)]
    for shard in range(3):
        source = tmp_path / "in" / f"shard{shard}.ndjson"
        records = []
        reader = ink.quickdraw(source)
        while True:
            try:
                records.append(next(reader))
            except StopIteration:
                break
            except ink.InkFileError:
                continue
        expected = ink.render_many(records, 48)
        images = np.load(tmp_path / "out" / f"shard{shard}.npy")
        np.testing.assert_array_equal(images, expected)
        labels = json.loads((tmp_path / "out" / f"shard{shard}.json").read_text())
        assert [r["key_id"] for r in labels["records"]] == [r.key_id for r in records]
        assert len(labels["faults"]) == (1 if shard == 1 else 0)


def test_dask_example_refuses_a_folder_without_shards(repository, tmp_path, capsys):
    example = load_example(repository)
    (tmp_path / "empty").mkdir()
    (tmp_path / "empty" / "notes.txt").write_text("no shards here")
    for folder, says in ((tmp_path / "missing", "no such folder"),
                         (tmp_path / "empty", "no *.ndjson shards")):
        assert example.main([str(folder), str(tmp_path / "out")]) == 2
        assert says in capsys.readouterr().err
    assert not (tmp_path / "out").exists()
