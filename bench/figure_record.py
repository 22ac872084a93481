# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""The records that make bench writes for its figures (cycle_counts.py and
host_ratios.py --record; bench/draw_figures.py draws them): JSON, one
object a file. Every record and every figure carries the project's licence
lines, since the figures of record are committed (bench/figures)."""
import json

LICENCE = ("SPDX-License-Identifier: BSD-2-Clause", "Copyright (c) 2026 The zelk authors")


def write(path, record):
    """Writes record, a dict, to path, with the licence lines first."""
    with open(path, "w") as out:
        json.dump({"licence": list(LICENCE), **record}, out, indent=1)
        out.write("\n")


def read(path):
    with open(path) as f:
        record = json.load(f)
    record.pop("licence", None)
    return record
