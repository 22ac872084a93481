#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Counts the PowerPC instructions that strrchr executes, under qemu-ppc.

    instruction_counts.py --driver D --qemu Q --prefix P --title T [--enforce]

The driver (strrchr_target_driver, freestanding, linked with the delivered
object and the baseline) makes one call a run. qemu runs it one
instruction per block and logs only the blocks inside the routine's code:
the exported function and the local helpers of its source file. The count
is exact and the same on every run.

Prints the counts for ours and the baseline, the per-byte figures and the
targets. A byte's cost is the marginal one, (count at 2L - count at L) / L,
a difference of two lengths as the cycle figures are; what a call costs
besides, count at L - L x that, is its fixed part, and is held to the
empty string's bound. The figure from the empty string, (count at L -
count at 0) / L, which mixes the two, is printed beside. A per-byte figure
is an exact fraction, compared with its target as it is, never rounded:
3.001 a byte misses "at most 3.0" (target_verdicts.py checks the
verdicts). With --enforce, a missed target fails the run.
"""
import argparse
import sys
from fractions import Fraction

from powerpc import find_routine, qemu_trace

LENGTH = 4096


def frame_or_got(insn):
    """stwu, mflr or bcl: a stack frame, or the GOT pointer's set-up."""
    return insn.name == "stwu" or (insn.name == "mfspr" and insn.spr == 8) or \
        (insn.name == "bc" and insn.lk)


OURS, BASELINE = "1", "2"  # the driver's numbers for the routines
CASES = [  # key, title, driver case, length
    ("empty", "empty string, search byte 'a'", "none", 0),
    ("empty0", "empty string, search byte 0", "zero", 0),
    ("none", f"{LENGTH} bytes, no match", "none", LENGTH),
    ("all", f"{LENGTH} bytes, all match", "all", LENGTH),
    ("zero", f"{LENGTH} bytes, search byte 0", "zero", LENGTH),
    ("alt", f"{LENGTH} bytes, every other byte matches", "alt", LENGTH),
    ("null", "null string (up to kern_assert)", "null", 0),
]
PER_BYTE = [  # title, case, its empty case, target
    ("no match", "none", "empty", "5.0"),
    ("all match", "all", "empty", "3.0"),
    ("search byte 0", "zero", "empty0", "3.0"),
]
EMPTY_MOST = 16  # instructions for the empty string
# What a long string costs besides its bytes. A run of matches is entered
# on its second byte, after the byte after a match was tested as the scan
# tests one, which took the alternating bytes to the floor: 19, not 16.
FIXED_MOST = 19


def per_byte(count, empty):
    """Instructions a byte: (count at LENGTH - count at 0) / LENGTH, exact."""
    return Fraction(count - empty, LENGTH)


def meets(value, target):
    """Whether a figure is at most its target, compared exactly."""
    return value <= Fraction(target)


def fixed_missed(part):
    """Whether a long string's fixed part, in instructions, misses its
    bound."""
    return part > FIXED_MOST


def empty_missed(count):
    """Whether the empty string's count of instructions misses its bound."""
    return count > EMPTY_MOST


def count(args, routine, number, case, length):
    """(instructions executed in the routine, the mnemonics it ran)."""
    _, status, steps = qemu_trace(args.qemu, routine, args.driver, number, case, str(length))
    if status != 0:
        raise SystemExit(f"{routine.name}: case {case}, length {length}: the driver "
                         f"exited with {status} (1: a wrong result)")
    return len(steps), {routine.code[pc] for pc, _ in steps}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("driver", "qemu", "prefix", "title"):
        ap.add_argument("--" + option, required=True)
    ap.add_argument("--enforce", action="store_true", help="fail when a target is missed")
    args = ap.parse_args()
    routines = {
        OURS: find_routine(args.driver, args.prefix + "strrchr", "strrchr.cpp"),
        BASELINE: find_routine(args.driver, "baseline_strrchr", "baseline_strrchr.cpp"),
    }
    counts, used = {}, {}
    for key, _, case, length in CASES:
        for number, routine in routines.items():
            if key == "null" and number == BASELINE:
                continue  # the plain loop takes no null string
            counts[number, key], used[number, key] = count(args, routine, number, case, length)

    print(f"Instructions executed inside strrchr, {args.title}, counted under qemu-ppc\n")
    print("| case | ours | baseline | baseline / ours |")
    print("| --- | ---: | ---: | ---: |")
    for key, title, *_ in CASES:
        o, b = counts.get((OURS, key)), counts.get((BASELINE, key))
        print(f"| {title} | {o} | " + (f"{b} | {b / o:.2f} |" if b is not None else "n/a | n/a |"))
    print()
    print(f"Per byte: the marginal cost, (count at {2 * LENGTH} - count at {LENGTH}) / {LENGTH}, "
          f"judged against the target; the fixed part, count at {LENGTH} - {LENGTH} x that, "
          f"at most {FIXED_MOST}; from empty, (count at {LENGTH} - count at 0) / {LENGTH}, "
          f"beside\n")
    print("| per byte | ours | fixed part | from empty | baseline (from empty) | "
          "baseline / ours | target | met |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | :---: |")
    cases = {key: (case, length) for key, _, case, length in CASES}
    missed, fixed = [], []
    for title, key, empty, target in PER_BYTE:
        o = per_byte(counts[OURS, key], counts[OURS, empty])
        b = per_byte(counts[BASELINE, key], counts[BASELINE, empty])
        longer, _ = count(args, routines[OURS], OURS, cases[key][0], 2 * LENGTH)
        marginal = per_byte(longer, counts[OURS, key])
        part = counts[OURS, key] - marginal * LENGTH
        met = meets(marginal, target)
        missed += [] if met else [f"{title}: {float(marginal):.5f} per byte "
                                  f"({marginal.numerator}/{marginal.denominator}) > {target}"]
        if fixed_missed(part):
            fixed.append(f"{title}: a fixed part of {part} instructions > {FIXED_MOST}")
        print(f"| {title} | {float(marginal):.5f} | {part} | {float(o):.5f} | {float(b):.3f} | "
              f"{float(b / o):.2f} | <= {target} | {'yes' if met else 'no'} |")
    print()
    for key in ("empty", "empty0"):
        if empty_missed(counts[OURS, key]):
            fixed.append(f"{key}: {counts[OURS, key]} instructions > {EMPTY_MOST}")
    for key in ("empty", "empty0", "none", "all", "zero", "alt"):
        frame = {str(i) for i in used[OURS, key] if frame_or_got(i)}
        if frame:
            fixed.append(f"{key}: the normal path sets up a frame or the GOT pointer ({sorted(frame)})")
    print(f"Empty string at most {EMPTY_MOST} instructions, and no stack frame or GOT pointer "
          f"on the normal path: {'no' if fixed else 'yes'}")
    missed += fixed
    for m in missed:
        print(f"MISSED: {m}")
    return 1 if missed and args.enforce else 0


if __name__ == "__main__":
    sys.exit(main())
