#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Checks the verdicts that the benchmarks' targets give, on figures chosen
at and around each target, before any figure is measured: the bound whose
target a ratio meets, a ratio exactly at its target, one a hair above, the
empty string's extra cycles, the cells at the floor, the faster of the two
plain loops, the short strings, and the instruction counts' figures. Every
target that the benchmarks print is met by a row exactly at it and missed
by one a hair over it, for each compiler and bound: a target loosened,
tightened or added without such rows fails the run.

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
H = F(1, 1024)  # a hair: a cycle in 1024
ALL = {"none", "all", "zero", "alt", "workload", "components", "empty"}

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
    # Every column exactly at its target, then a cycle in 1024 over it.
    ("every column at its target, GCC, predicted", "GNU", "shipped",
     {"none": 4, "all": 4, "zero": 4, "alt": 5, "workload": 51, "components": 34, "empty": 6},
     set()),
    ("every column over its target, GCC, predicted", "GNU", "shipped",
     {"none": 4 + H, "all": 4 + H, "zero": 4 + H, "alt": 5 + H, "workload": 51 + H,
      "components": 34 + H, "empty": 6 + H}, ALL),
    ("every column at its target, GCC, waiting", "GNU", "mended",
     {"none": 4, "all": 4, "zero": 4, "alt": 5, "workload": F(522, 10),
      "components": F(348, 10), "empty": 6}, set()),
    ("every column over its target, GCC, waiting", "GNU", "mended",
     {"none": 4 + H, "all": 4 + H, "zero": 4 + H, "alt": 5 + H, "workload": F(522, 10) + H,
      "components": F(348, 10) + H, "empty": 6 + H}, ALL),
    ("every column at its target, clang, predicted", "Clang", "shipped",
     {"none": F(42, 10), "all": 4, "zero": 4, "alt": 6, "workload": 51, "components": 34,
      "empty": 6}, set()),
    ("every column over its target, clang, predicted", "Clang", "shipped",
     {"none": F(42, 10) + H, "all": 4 + H, "zero": 4 + H, "alt": 6 + H, "workload": 51 + H,
      "components": 34 + H, "empty": 6 + H}, ALL),
    ("every column at its target, clang, waiting", "Clang", "mended",
     {"none": F(42, 10), "all": 4, "zero": 4, "alt": 6, "workload": F(522, 10),
      "components": F(348, 10), "empty": 6}, set()),
    ("every column over its target, clang, waiting", "Clang", "mended",
     {"none": F(42, 10) + H, "all": 4 + H, "zero": 4 + H, "alt": 6 + H,
      "workload": F(522, 10) + H, "components": F(348, 10) + H, "empty": 6 + H}, ALL),
]
# Per-byte figures on the seven model-bounds, and how many are at the floor.
FLOORS = [  # what, the figures changed from the floor, cells at the floor
    ("every cell at the floor", {}, 28),
    ("one cell a cycle in 1024 off", {("mended", "601", "alt"): 4 + F(1, 1024)}, 27),
    ("a cell under the floor is not at it", {("shipped", "604", "none"): 2}, 27),
]
FLOOR_COUNTS = [  # what, compiler, cells at the floor, whether the target is missed
    ("GCC with 24 cells at the floor", "GNU", 24, False),
    ("GCC with 23 cells at the floor", "GNU", 23, True),
    ("clang with 22 cells at the floor", "Clang", 22, False),
    ("clang with 21 cells at the floor", "Clang", 21, True),
]

# Ours against the faster of the two plain loops, cell by cell: the plain
# loop by the object's own compiler, by the other one, and ours; the cells
# where ours must be found slower. A short string is (position, length).
SHORT = ("end", 1)
FASTER = [  # what, own plain loop, other plain loop, ours, the slower cells
    ("every cell level with the faster loop", {"none": 5, "workload": 60, SHORT: 10},
     {"none": 6, "workload": 61, SHORT: 11}, {"none": 5, "workload": 60, SHORT: 10}, set()),
    ("the other compiler's loop the faster one", {"none": 6, "workload": 61, SHORT: 11},
     {"none": 5, "workload": 60, SHORT: 10}, {"none": 6, "workload": 60, SHORT: 10}, {"none"}),
    ("a cycle in 1024 over the faster loop", {"none": 5, "workload": 60, SHORT: 10},
     {"none": 6, "workload": 61, SHORT: 11}, {"none": 5, "workload": 60 + H, SHORT: 10},
     {"workload"}),
    ("the empty string a cycle over the faster loop", {"empty": 5}, {"empty": 4}, {"empty": 5},
     set()),
    ("the empty string 2 cycles over the faster loop", {"empty": 5}, {"empty": 4},
     {"empty": 6}, {"empty"}),
    ("a short string of 0 bytes a cycle over", {("none", 0): 5}, {("none", 0): 6},
     {("none", 0): 6}, set()),
    ("a short string of 0 bytes 2 cycles over", {("middle", 0): 6}, {("middle", 0): 5},
     {("middle", 0): 7}, {("middle", 0)}),
    ("a short string of 1 byte a cycle over", {SHORT: 10}, {SHORT: 11}, {SHORT: 11}, {SHORT}),
    ("a short string of 32 bytes a cycle over", {("middle", 32): 150},
     {("middle", 32): 160}, {("middle", 32): 151}, {("middle", 32)}),
]

LENGTH = instruction_counts.LENGTH
FIXED = [  # what, a long string's fixed part, the empty string's count, both met
    ("a fixed part of 19 and an empty string of 16", 19, 16, True),
    ("a fixed part of 20", 20, 16, False),
    ("an empty string of 17", 19, 17, False),
]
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
    for what, compiler, count, want in FLOOR_COUNTS:
        got = cycle_counts.floor_missed(count, compiler)
        verdict(got == want, f"floor, {what}: {'missed' if got else 'met'}"
                + ("" if got == want else f", expected {'missed' if want else 'met'}"))
    for what, own, other, ours, want in FASTER:
        got = {key for key, _, _ in cycle_counts.never_slower(
            {k: F(v) for k, v in ours.items()}, ({k: F(v) for k, v in own.items()},
                                                  {k: F(v) for k, v in other.items()}))}
        verdict(got == want, f"faster loop, {what}: slower in {sorted(map(str, got)) or 'nothing'}"
                + ("" if got == want else f", expected {sorted(map(str, want)) or 'nothing'}"))
    for what, count, empty, target, met in INSTRUCTIONS:
        value = instruction_counts.per_byte(count, empty)
        got = instruction_counts.meets(value, target)
        verdict(got == met, f"instructions, {what}: {'met' if got else 'missed'}"
                + ("" if got == met else f", expected {'met' if met else 'missed'}"))
    for what, part, empty, met in FIXED:
        got = not (instruction_counts.fixed_missed(part) or instruction_counts.empty_missed(empty))
        verdict(got == met, f"instructions, {what}: {'met' if got else 'missed'}"
                + ("" if got == met else f", expected {'met' if met else 'missed'}"))

    # Every target printed, straddled: a row exactly at it that meets it and
    # a row a hair over it that misses it, for each compiler and bound.
    at, over = set(), set()
    for _, compiler, bound, change, want in CYCLES:
        for key, value in change.items():
            extra = key == "empty"
            ratio = F(value) - BASE[key] if extra else F(value) / BASE[key]
            targets = cycle_counts.column_targets(compiler).get(key)
            bar = F(cycle_counts.EMPTY_EXTRA) if extra else (
                cycle_counts.target(targets, bound) if targets else None)
            if bar is None:
                continue
            if ratio == bar and key not in want:
                at.add((compiler, bound, key))
            if bar < ratio <= bar + H and key in want:
                over.add((compiler, bound, key))
    every = {(compiler, bound, key) for compiler in cycle_counts.FLOOR_CELLS
             for bound, _, _ in cycle_counts.BOUNDS for key in ALL}
    bare = sorted(every - (at & over))
    verdict(not bare, "every target has a row at it and a row a hair over it"
            + ("" if not bare else f"; not: {bare}"))
    floors = {(compiler, count) for _, compiler, count, _ in FLOOR_COUNTS}
    bare = sorted(compiler for compiler, least in cycle_counts.FLOOR_CELLS.items()
                  if not {(compiler, least), (compiler, least - 1)} <= floors)
    verdict(not bare, "every floor-cell target has a row at it and one under it"
            + ("" if not bare else f"; not: {bare}"))
    print()
    return tally.end(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
