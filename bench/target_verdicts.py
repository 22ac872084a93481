#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Checks the verdicts that the benchmarks' targets give, on figures chosen
at and around each target, before any figure is measured: the bound whose
target a ratio meets, a ratio exactly at its target, one a hair above, the
empty string's extra cycles, and the instruction counts' per-byte figures.

    target_verdicts.py

Ends with "N passed, N failed" and fails unless every verdict is the
expected one. A target taken from the wrong bound, a rounding before the
compare or a tolerance turns one of these rows.
"""
import sys
from fractions import Fraction as F

import cycle_counts
import instruction_counts
import tally

# The plain loop's figures, and ours well inside every target; each row
# below changes some of ours.
BASE = {"none": 5, "all": 5, "zero": 5, "alt": 5, "workload": 60, "components": 40, "empty": 5}
INSIDE = {"none": 3, "all": 3, "zero": 3, "alt": 4, "workload": 45, "components": 30, "empty": 5}

CYCLES = [  # what, compiler, bound, ours changed, the columns that must be missed
    ("well inside, branches predicted", "GNU", "shipped", {}, set()),
    ("well inside, branches waiting", "GNU", "mended", {}, set()),
    ("everyday strings at 0.85, predicted", "GNU", "shipped", {"workload": 51}, set()),
    ("everyday strings at 0.86, predicted", "GNU", "shipped", {"workload": F(516, 10)},
     {"workload"}),
    ("everyday strings at 0.86, waiting", "GNU", "mended", {"workload": F(516, 10)}, set()),
    ("everyday strings at 0.87, waiting", "GNU", "mended", {"workload": F(522, 10)}, set()),
    ("everyday strings at 0.88, waiting", "GNU", "mended", {"workload": F(528, 10)},
     {"workload"}),
    ("path components at 0.8499, predicted", "GNU", "shipped", {"components": F(33996, 1000)},
     set()),
    ("path components at 0.8501, predicted", "GNU", "shipped", {"components": F(34004, 1000)},
     {"components"}),
    ("path components at 0.87, waiting", "GNU", "mended", {"components": F(348, 10)}, set()),
    ("path components at 0.87, predicted", "GNU", "shipped", {"components": F(348, 10)},
     {"components"}),
    ("every other byte at exactly 1.0", "GNU", "mended", {"alt": 5}, set()),
    ("every other byte a cycle in 1024 over 1.0", "GNU", "mended", {"alt": 5 + F(1, 1024)},
     {"alt"}),
    ("every other byte at 1.2, clang", "Clang", "mended", {"alt": 6}, set()),
    ("every other byte at 1.2, GCC", "GNU", "mended", {"alt": 6}, {"alt"}),
    ("every other byte a cycle in 1024 over 1.2, clang", "Clang", "shipped",
     {"alt": 6 + F(1, 1024)}, {"alt"}),
    ("no match at exactly 0.8", "GNU", "shipped", {"none": 4}, set()),
    ("no match a cycle in 1024 over 0.8", "GNU", "shipped", {"none": 4 + F(1, 1024)}, {"none"}),
    ("no match at 0.84, clang", "Clang", "mended", {"none": F(42, 10)}, set()),
    ("no match at 0.84, GCC", "GNU", "mended", {"none": F(42, 10)}, {"none"}),
    ("all match at exactly 0.8", "GNU", "mended", {"all": 4}, set()),
    ("all match a cycle in 1024 over 0.8", "GNU", "mended", {"all": 4 + F(1, 1024)}, {"all"}),
    ("all match a cycle in 1024 over 0.8, clang", "Clang", "mended", {"all": 4 + F(1, 1024)},
     {"all"}),
    ("search byte 0 a cycle in 1024 over 0.8", "GNU", "shipped", {"zero": 4 + F(1, 1024)},
     {"zero"}),
    ("empty string a cycle more", "GNU", "shipped", {"empty": 6}, set()),
    ("empty string 2 cycles more", "GNU", "mended", {"empty": 7}, {"empty"}),
    ("empty string 2 cycles more, clang", "Clang", "mended", {"empty": 7}, {"empty"}),
]
# Per-byte figures on the seven model-bounds, and how many are at the floor.
FLOORS = [  # what, the figures changed from the floor, cells at the floor
    ("every cell at the floor", {}, 28),
    ("one cell a cycle in 1024 off", {("mended", "601", "alt"): 4 + F(1, 1024)}, 27),
    ("a cell under the floor is not at it", {("shipped", "604", "none"): 2}, 27),
]

LENGTH = instruction_counts.LENGTH
INSTRUCTIONS = [  # what, count at LENGTH, count at 0, target, met
    ("5 a byte exactly, against at most 5.0", 5 * LENGTH + 11, 11, "5.0", True),
    ("one instruction over 5 a byte", 5 * LENGTH + 12, 11, "5.0", False),
    ("3 a byte exactly, against at most 3.0", 3 * LENGTH + 8, 8, "3.0", True),
    ("3.001 a byte, against at most 3.0", 3 * LENGTH + 4 + 11, 11, "3.0", False),
    ("under 3 a byte", 3 * LENGTH - 1 + 8, 8, "3.0", True),
]


def main():
    passed = failed = 0

    def verdict(ok, text):
        nonlocal passed, failed
        passed, failed = passed + ok, failed + (not ok)
        print(f"{'ok  ' if ok else 'FAIL'} {text}")

    columns = {key for key, _, targets in cycle_counts.COLUMNS if targets} | {"empty"}
    for what, compiler, bound, change, want in CYCLES:
        ours = {key: F(v) for key, v in {**INSIDE, **change}.items()}
        base = {key: F(v) for key, v in BASE.items()}
        got = {key for key, _, _ in cycle_counts.missed_targets(ours, base, bound, compiler)}
        verdict(got == want and want <= columns,
                f"cycles, {what}: missed {sorted(got) or 'nothing'}"
                + ("" if got == want else f", expected {sorted(want) or 'nothing'}"))
    for what, change, want in FLOORS:
        figs = {(bound, model): {key: F(change.get((bound, model, key), cycle_counts.FLOOR[bound]))
                                 for key in cycle_counts.PER_BYTE}
                for bound, _, models in cycle_counts.BOUNDS for model in models}
        got = sum(map(len, cycle_counts.floor_cells(figs).values()))
        verdict(got == want, f"floor, {what}: {got} cells"
                + ("" if got == want else f", expected {want}"))
    for what, count, empty, target, met in INSTRUCTIONS:
        value = instruction_counts.per_byte(count, empty)
        got = instruction_counts.meets(value, target)
        verdict(got == met, f"instructions, {what}: {'met' if got else 'missed'}"
                + ("" if got == met else f", expected {'met' if met else 'missed'}"))
    print()
    return tally.end(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
