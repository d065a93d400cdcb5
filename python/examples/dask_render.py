#!/usr/bin/python3
"""Render a folder of Quick, Draw! ndjson shards into .npy shards with Dask.

Each shard SHARD.ndjson becomes SHARD.npy (N x H x W uint8, ink dark on white, or light on black
with --invert) and SHARD.json (each row's word, countrycode, recognized and key_id, and the
lines that could not be read). Our part is only render_shard; Dask schedules the shards.

On one machine (a LocalCluster of worker processes on loopback):

    python3 dask_render.py shards/ images/ --size 64 --workers 4

On a cluster: start `dask scheduler` on one machine and `dask worker tcp://HOST:8786` on each
of the others (each with ink_renderer installed), then

    python3 dask_render.py shards/ images/ --size 64 --scheduler tcp://HOST:8786

The folders must be the same path on every worker (a shared file system).
"""

import argparse
import json
import pathlib
import sys

import numpy as np

import ink_renderer as ink


def render_shard(shard, out_dir, size=64, threads=1, invert=False, batch=4096):
    """Render every record of one ndjson shard; returns (shard, records, faults).

    Writes OUT_DIR/STEM.npy with the images in file order and OUT_DIR/STEM.json with the records'
    labels. A line that is not a record is left out and named in the .json's "faults".
    """
    shard = pathlib.Path(shard)
    out_dir = pathlib.Path(out_dir)
    labels, faults = [], []

    def records():
        reader = ink.quickdraw(shard)
        while True:
            try:
                record = next(reader)
            except StopIteration:
                return
            except ink.InkFileError as fault:
                faults.append(str(fault))
                continue
            labels.append({"word": record.word, "countrycode": record.countrycode,
                           "recognized": record.recognized, "key_id": record.key_id})
            yield record

    pieces = list(ink.render_iter(records(), size, batch=batch, threads=threads, invert=invert))
    height, width = (size, size) if isinstance(size, int) else size
    images = np.concatenate(pieces) if pieces else np.zeros((0, height, width), np.uint8)
    out_dir.mkdir(parents=True, exist_ok=True)
    np.save(out_dir / (shard.stem + ".npy"), images)
    (out_dir / (shard.stem + ".json")).write_text(
        json.dumps({"records": labels, "faults": faults}, indent=1))
    return str(shard), len(labels), len(faults)


def render_folder(in_dir, out_dir, client, size=64, threads=1, invert=False):
    """Render every *.ndjson shard of IN_DIR on the Dask `client`; returns render_shard's
    results in shard order."""
    shards = sorted(str(p) for p in pathlib.Path(in_dir).resolve().glob("*.ndjson"))
    futures = client.map(render_shard, shards, out_dir=str(pathlib.Path(out_dir).resolve()),
                         size=size, threads=threads, invert=invert, pure=False)
    return client.gather(futures)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("input", help="folder of *.ndjson shards")
    parser.add_argument("output", help="folder for the .npy and .json shards")
    parser.add_argument("--size", type=int, default=64, help="image side in pixels")
    parser.add_argument("--invert", action="store_true", help="ink light on black")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=2,
                        help="worker processes of the local cluster (without --scheduler)")
    parser.add_argument("--threads", type=int, default=1,
                        help="threads each shard is drawn on (a worker's share of the cores)")
    args = parser.parse_args(argv)
    # Full paths: a worker opens them from the folder it was started in, not from ours.
    in_dir = pathlib.Path(args.input).resolve()
    out_dir = pathlib.Path(args.output).resolve()
    if not in_dir.is_dir():
        print(f"dask_render.py: {args.input}: no such folder", file=sys.stderr)
        return 2
    if not any(in_dir.glob("*.ndjson")):
        print(f"dask_render.py: {args.input}: no *.ndjson shards in it", file=sys.stderr)
        return 2

    from dask.distributed import Client, LocalCluster

    if args.scheduler:
        cluster = None
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    try:
        for shard, records, faults in render_folder(in_dir, out_dir, client,
                                                    size=args.size, threads=args.threads,
                                                    invert=args.invert):
            print(f"{shard}: {records} drawings" + (f", {faults} bad lines" if faults else ""))
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
