#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Counts the cycles that strrchr takes on the timing models of 32-bit
PowerPC cores, in psim, against the plain loop.

    cycle_counts.py --driver D --psim-shipped P --psim-mended M --title T [--enforce]

Two bounds, each from its own build of psim (tools/build-psim):
- branches predicted: the model as shipped, in which no conditional branch
  ever waits for the compare that it reads;
- branches wait for their condition: the model mended, in which a
  conditional branch waits for its condition-register field.

The driver (strrchr_target_driver) runs one case a run. A stub that returns
at once is timed on the same case, and its cycles are taken away: what is
left is the call. Per-byte figures are the difference between two lengths,
so the call's fixed cost drops out. Two workloads, given per call: short
everyday strings searched for '/', '.', an absent byte and 0, and path
components of 4 to 12 bytes searched for '/' and '.'.

Targets are ratios to the plain loop, but for the empty string, whose call
may cost at most EMPTY_EXTRA cycles more than the plain loop's.

With --enforce, a missed target fails the run.
"""
import argparse
import os
import sys
from concurrent.futures import ThreadPoolExecutor

from powerpc import psim_cycles

STUB, OURS, BASELINE = "0", "1", "2"  # the driver's numbers for the routines
SHORT, LONG = 256, 1280
CALLS = {  # the driver's workloads: strings x search bytes
    "workload": 12 * 4,
    "components": 16 * 2,
}
EMPTY_EXTRA = 2  # the null test is the one cost the empty string may add
BOUNDS = [  # key, title, models (the shipped 601 never finishes a load with update)
    ("shipped", "branches predicted (psim as shipped)", ("603", "603e", "604")),
    ("mended", "branches wait for their condition (psim mended)", ("601", "603", "603e", "604")),
]
COLUMNS = [  # key, title, target ratio to the plain loop for each bound
    ("none", "no match, per byte", {"shipped": 1.0, "mended": 1.0}),
    ("all", "all match, per byte", {"shipped": 0.8, "mended": 0.8}),
    ("zero", "search byte 0, per byte", {"shipped": 0.8, "mended": 0.8}),
    ("alt", "every other byte a match, per byte", {"shipped": 1.1, "mended": 1.1}),
    ("workload", "everyday strings, per call", {"shipped": 0.85, "mended": 0.92}),
    ("components", "path components, per call", {"shipped": 0.85, "mended": 0.92}),
    ("empty", "empty string, per call", None),  # held to EMPTY_EXTRA instead
]


def runs(bound, model):
    """The psim runs behind one model's figures: (routine, case, length)."""
    cases = [(case, length) for case in ("none", "all", "zero", "alt") for length in (SHORT, LONG)]
    cases += [("none", 0)] + [(workload, None) for workload in CALLS]
    return [(bound, model, routine, case, length)
            for routine in (STUB, OURS, BASELINE) for case, length in cases]


def figures(cycles, bound, model, routine):
    def net(case, length):
        return cycles[bound, model, routine, case, length] - cycles[bound, model, STUB, case, length]
    f = {case: (net(case, LONG) - net(case, SHORT)) / (LONG - SHORT)
         for case in ("none", "all", "zero", "alt")}
    for workload, calls in CALLS.items():
        f[workload] = net(workload, None) / calls
    f["empty"] = net("none", 0)
    return f


def cell(value):
    return f"{value:.2f}".rstrip("0").rstrip(".")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("driver", "psim-shipped", "psim-mended", "title"):
        ap.add_argument("--" + option, required=True)
    ap.add_argument("--enforce", action="store_true", help="fail when a target is missed")
    args = ap.parse_args()
    psim = {"shipped": args.psim_shipped, "mended": args.psim_mended}

    jobs = [job for bound, _, models in BOUNDS for model in models for job in runs(bound, model)]

    def time(job):
        bound, model, routine, case, length = job
        extra = [] if length is None else [str(length)]
        return psim_cycles(psim[bound], model, args.driver, routine, case, *extra)

    with ThreadPoolExecutor(os.cpu_count()) as pool:
        cycles = dict(zip(jobs, pool.map(time, jobs)))

    print(f"Cycles of strrchr, {args.title}, on psim's timing models: ours / the plain "
          "loop (their ratio)\n")
    missed = []
    for bound, title, models in BOUNDS:
        print(f"{title[0].upper()}{title[1:]}:\n")
        print("| model | " + " | ".join(t for _, t, _ in COLUMNS) + " |")
        print("| --- |" + " ---: |" * len(COLUMNS))
        for model in models:
            ours = figures(cycles, bound, model, OURS)
            base = figures(cycles, bound, model, BASELINE)
            cells = []
            for key, name, targets in COLUMNS:
                ratio = ours[key] / base[key]
                if key == "empty":  # cycles more than the plain loop, not a ratio
                    cells.append(f"{cell(ours[key])} / {cell(base[key])} "
                                 f"({ours[key] - base[key]:+.2g})")
                    continue
                cells.append(f"{cell(ours[key])} / {cell(base[key])} ({ratio:.2f})")
                if targets and ratio > targets[bound] + 1e-9:
                    missed.append(f"{model}, {title}, {name}: {ratio:.2f} of the plain loop "
                                  f"> {targets[bound]}")
            extra = ours["empty"] - base["empty"]
            if extra > EMPTY_EXTRA:
                missed.append(f"{model}, {title}, empty string: {cell(extra)} cycles more "
                              f"than the plain loop > {EMPTY_EXTRA}")
            print(f"| {model} | " + " | ".join(cells) + " |")
        print()
    print("Targets, as a ratio to the plain loop on every model: "
          + "; ".join(f"{name} at most {t['shipped']}"
                      + ("" if t["shipped"] == t["mended"] else
                         f" (predicted) and {t['mended']} (waiting)")
                      for _, name, t in COLUMNS if t)
          + f"; and the empty string at most {EMPTY_EXTRA} cycles more than the plain loop. "
          f"Met: {'no' if missed else 'yes'}")
    for m in missed:
        print(f"MISSED: {m}")
    print()
    return 1 if missed and args.enforce else 0


if __name__ == "__main__":
    sys.exit(main())
