#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Runs the host benchmark and prints its throughput, ours against the
baseline.

    host_ratios.py --title T PROGRAM

PROGRAM (strrchr_host_bench) runs pinned to one core, with ours and the
baseline interleaved at random and repeated, every repetition kept. For
each case this prints the ratio of the medians (ours / baseline, above 1 is
faster) and the spread of each side: (slowest - fastest) / median over the
repetitions. Absolute rates depend on the machine and its load, so only
ratios and spreads are printed. With --record FILE, they are also written
to FILE as JSON, for bench/draw_figures.py.
"""
import argparse
import json
import re
import statistics
import subprocess
import tempfile

import figure_record

REPETITIONS = 15


def spread(v):
    return (max(v) - min(v)) / statistics.median(v)


def write_record(path, rates, title):
    """The ratios of the medians and the spreads as JSON, for the drawing
    (bench/draw_figures.py): {kind: [[length, ratio, spread of ours,
    spread of the baseline], ...]}, by length."""
    kinds = sorted({k for _, k, _ in rates})
    record = {"title": title, "ratios": {
        k: [[n, statistics.median(rates["ours", k, n]) / statistics.median(rates["baseline", k, n]),
             spread(rates["ours", k, n]), spread(rates["baseline", k, n])]
            for n in sorted({n for _, kind, n in rates if kind == k})]
        for k in kinds}}
    figure_record.write(path, record)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--title", required=True)
    ap.add_argument("--record", metavar="FILE", help="also write the ratios to FILE, as JSON")
    ap.add_argument("program")
    args = ap.parse_args()
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        done = subprocess.run(["taskset", "-c", "0", args.program,
                        f"--benchmark_repetitions={REPETITIONS}",
                        "--benchmark_enable_random_interleaving=true",
                        "--benchmark_min_time=0.05",
                        f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        results = json.load(out)
    print(done.stderr, end="")
    if "Library was built as DEBUG" in done.stderr:
        print("(That warning is Google Benchmark's about its own library: Debian builds "
              "libbenchmark without NDEBUG. The code measured here is built optimised, "
              "the objects -O2 and the benchmark program as Release, so the ratios below "
              "are not affected.)\n")
    rates = {}
    for b in results["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        m = re.fullmatch(r"(ours|baseline)_(\w+?)/(\d+)", b["run_name"])
        if m:
            rates.setdefault((m.group(1), m.group(2), int(m.group(3))), []).append(b["bytes_per_second"])
    kinds = sorted({k for _, k, _ in rates})
    lengths = sorted({n for _, _, n in rates})
    reps = min(len(v) for v in rates.values())
    context = results.get("context", {})
    print(f"Host build ({args.title}; the library {context.get('library_build_type', '?')}), "
          f"bytes per second, ours / baseline: the ratio of the medians of {reps} "
          "interleaved repetitions on one core, and in brackets the spread of ours and "
          "of the baseline, (slowest - fastest) / median\n")
    print("| length | " + " | ".join(k.replace("_", " ") for k in kinds) + " |")
    print("| ---: |" + " ---: |" * len(kinds))
    for n in lengths:
        cells = []
        for k in kinds:
            ours, base = rates["ours", k, n], rates["baseline", k, n]
            ratio = statistics.median(ours) / statistics.median(base)
            cells.append(f"{ratio:.2f} ({spread(ours):.0%}, {spread(base):.0%})")
        print(f"| {n} | " + " | ".join(cells) + " |")
    if args.record:
        write_record(args.record, rates, f"{args.title}; the library "
                     f"{context.get('library_build_type', '?')}")


if __name__ == "__main__":
    main()
