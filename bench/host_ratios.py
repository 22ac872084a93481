#!/usr/bin/env python3
"""Prints the host benchmark's throughput ratios, ours / baseline.

    host_ratios.py RESULTS.json

RESULTS.json is Google Benchmark's output with repetitions; the medians
are compared. Absolute rates depend on the machine and its load, so only
the ratios are printed.
"""
import json
import re
import sys


def main():
    with open(sys.argv[1]) as f:
        results = json.load(f)
    rate = {}
    for b in results["benchmarks"]:
        m = re.fullmatch(r"(ours|baseline)_(\w+?)/(\d+)_median", b["name"])
        if m:
            rate[m.group(1), m.group(2), int(m.group(3))] = b["bytes_per_second"]
    kinds = sorted({k for _, k, _ in rate})
    lengths = sorted({n for _, _, n in rate})
    print("Host build, bytes per second, ours / baseline (median of 5; above 1 is faster)\n")
    print("| length | " + " | ".join(k.replace("_", " ") for k in kinds) + " |")
    print("| ---: |" + " ---: |" * len(kinds))
    for n in lengths:
        cells = [f"{rate['ours', k, n] / rate['baseline', k, n]:.2f}" for k in kinds]
        print(f"| {n} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
