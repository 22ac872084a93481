#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Counts the cycles that strrchr takes on the timing models of 32-bit
PowerPC cores, in psim, against the plain loop.

    cycle_counts.py --driver D --psim-shipped P --psim-mended M --title T --compiler C
                    --other-compiler "C VERSION" [--enforce]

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

The plain loop is built twice, by the object's own compiler and by the
other one (the driver's routines 2 and 3). Targets are ratios to the plain
loop of the object's own compiler, but for the empty string, whose call
may cost at most EMPTY_EXTRA cycles more than the plain loop's; clang's
object has targets of its own where it reaches less (CLANG_TARGETS). The
per-byte cells at the model's floor are counted, and held to FLOOR_CELLS.
Besides, the object is never slower than the faster of the two plain loops,
cell by cell (never_slower): every column, and the short strings, lengths 0
to SHORTEST_MOST with the match at the end, in the middle or absent; the
empty string, at length 0, may take EMPTY_EXTRA cycles more. Cycles are
whole numbers, so every figure and ratio is kept exact, as a fraction, and
compared with its target as it is, never rounded (target_verdicts.py
checks the verdicts).

With --enforce, a missed target fails the run. With --record FILE, the
figures are also written to FILE as JSON, for bench/draw_figures.py.
"""
import argparse
import os
import sys
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

import figure_record
from powerpc import psim_cycles

# The driver's numbers for the routines: the plain loop by the object's own
# compiler, and by the other one.
STUB, OURS, BASELINE, OTHER_BASELINE = "0", "1", "2", "3"
SHORT, LONG = 256, 1280
CALLS = {  # the driver's workloads: strings x search bytes
    "workload": 12 * 4,
    "components": 16 * 2,
}
EMPTY_EXTRA = 1  # the null test is the one cost the empty string may add
BOUNDS = [  # key, title, models (the shipped 601 never finishes a load with update)
    ("shipped", "branches predicted (psim as shipped)", ("603", "603e", "604")),
    ("mended", "branches wait for their condition (psim mended)", ("601", "603", "603e", "604")),
]
COLUMNS = [  # key, title, target ratio to the plain loop for each bound
    ("none", "no match, per byte", {"shipped": "0.8", "mended": "0.8"}),
    ("all", "all match, per byte", {"shipped": "0.8", "mended": "0.8"}),
    ("zero", "search byte 0, per byte", {"shipped": "0.8", "mended": "0.8"}),
    ("alt", "every other byte a match, per byte", {"shipped": "1.0", "mended": "1.0"}),
    ("workload", "everyday strings, per call", {"shipped": "0.85", "mended": "0.87"}),
    ("components", "path components, per call", {"shipped": "0.85", "mended": "0.87"}),
    ("empty", "empty string, per call", None),  # held to EMPTY_EXTRA instead
]
# Where clang's object is held to less than GCC's against its own plain
# loop: the targets it was first given, when its scan kept a register copy
# on the 601 (5 cycles a byte, the plain loop 6). It now meets GCC's there,
# and is held besides to the faster plain loop, cell by cell (never_slower).
CLANG_TARGETS = {"none": {"shipped": "0.84", "mended": "0.84"},
                 "alt": {"shipped": "1.2", "mended": "1.2"}}
# The floor of a loop that loads a byte at a time: its load issues only
# after the branch on the last byte's test for 0, 3 cycles a byte with
# branches predicted and 4 with them waiting (bench/reference_cycles.py's
# loops 1 and 4). Of the 28 per-byte cells, each compiler's object must
# have at least this many at the floor.
FLOOR = {"shipped": 3, "mended": 4}
PER_BYTE = ("none", "all", "zero", "alt")
FLOOR_CELLS = {"GNU": 24, "Clang": 22}
COMPILER_NAMES = {"GNU": "GCC", "Clang": "clang"}
# The short strings: one call on a string of each length up to this, with
# one match at its end, in its middle (length / 2), or none.
SHORTEST_MOST = 32
POSITIONS = [  # driver case, title
    ("end", "match at the end"),
    ("middle", "match in the middle"),
    ("none", "no match"),
]


def runs(bound, model):
    """The psim runs behind one model's figures: (routine, case, length)."""
    cases = [(case, length) for case in ("none", "all", "zero", "alt") for length in (SHORT, LONG)]
    cases += [(workload, None) for workload in CALLS]
    cases += [(case, length) for case, _ in POSITIONS
              for length in range(1 if case != "none" else 0, SHORTEST_MOST + 1)]
    return [(bound, model, routine, case, length)
            for routine in (STUB, OURS, BASELINE, OTHER_BASELINE) for case, length in cases]


def figures(cycles, bound, model, routine):
    """One routine's figures on one model-bound, each an exact fraction."""
    def net(case, length):
        return cycles[bound, model, routine, case, length] - cycles[bound, model, STUB, case, length]
    f = {case: Fraction(net(case, LONG) - net(case, SHORT), LONG - SHORT) for case in PER_BYTE}
    for workload, calls in CALLS.items():
        f[workload] = Fraction(net(workload, None), calls)
    f["empty"] = Fraction(net("none", 0))
    for case, _ in POSITIONS:  # at length 0 every position is the empty string
        for length in range(SHORTEST_MOST + 1):
            f[case, length] = Fraction(net(case if length else "none", length))
    return f


def target(targets, bound):
    """A column's target in one bound, exact."""
    return Fraction(targets[bound])


def column_targets(compiler):
    """Each column's targets for the compiler's object."""
    own = CLANG_TARGETS if compiler == "Clang" else {}
    return {key: own.get(key, targets) for key, _, targets in COLUMNS}


def missed_targets(ours, base, bound, compiler="GNU"):
    """What one model's figures miss in one bound: [(column key, ratio or
    extra cycles, its target)], every comparison exact."""
    missed = []
    for key, targets in column_targets(compiler).items():
        if targets and ours[key] / base[key] > target(targets, bound):
            missed.append((key, ours[key] / base[key], target(targets, bound)))
    if ours["empty"] - base["empty"] > EMPTY_EXTRA:
        missed.append(("empty", ours["empty"] - base["empty"], EMPTY_EXTRA))
    return missed


def faster(*plains):
    """The faster of the plain loops, figure by figure."""
    return {key: min(p[key] for p in plains) for key in plains[0]}


def never_slower(ours, plains):
    """The figures in which ours is slower than the faster of the plain
    loops, each exact: [(key, ours, the faster's)]. The empty string, alone
    or as a short string of length 0, may take EMPTY_EXTRA cycles more."""
    best = faster(*plains)
    slower = []
    for key, value in ours.items():
        empty = key == "empty" or (isinstance(key, tuple) and key[1] == 0)
        if value > best[key] + (EMPTY_EXTRA if empty else 0):
            slower.append((key, value, best[key]))
    return slower


def floor_missed(count, compiler):
    """Whether the count of per-byte cells at the floor misses the
    compiler's target."""
    return count < FLOOR_CELLS[compiler]


def cell(value):
    return f"{float(value):.2f}".rstrip("0").rstrip(".")


def ratio_text(value, bar):
    """Two decimals; five where two would read as the target that the ratio
    is not exactly, so that the cell shows which side of it the ratio lies."""
    two = f"{float(value):.2f}"
    return f"{float(value):.5f}" if bar is not None and Fraction(two) == bar != value else two


def floor_cells(figs):
    """The per-byte cells at the model's floor: {(bound, model): [keys]}."""
    return {(bound, model): [key for key in PER_BYTE if f[key] == FLOOR[bound]]
            for (bound, model), f in figs.items()}


def write_record(path, cycles, title, compiler, plain_loops):
    """The figures as JSON, for the drawing (bench/draw_figures.py): each
    model-bound's figures for ours and for each plain loop ({name: the
    driver's routine}), with the floor and the columns' names; the short
    strings are left out. Figures are exact fractions, written as floats."""
    names = {key for key, _, _ in COLUMNS}
    record = {
        "title": title, "compiler": compiler, "floor": FLOOR, "per_byte": list(PER_BYTE),
        "columns": {key: name for key, name, _ in COLUMNS},
        "bounds": [{"key": bound, "title": bound_title, "models": {
            model: {"ours": {k: float(v) for k, v in figures(cycles, bound, model, OURS).items()
                             if k in names},
                    "plain": {name: {k: float(v) for k, v in
                                     figures(cycles, bound, model, routine).items() if k in names}
                              for name, routine in plain_loops.items()}}
            for model in models}} for bound, bound_title, models in BOUNDS],
    }
    figure_record.write(path, record)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("driver", "psim-shipped", "psim-mended", "title"):
        ap.add_argument("--" + option, required=True)
    ap.add_argument("--compiler", choices=sorted(FLOOR_CELLS), required=True,
                    help="the object's compiler, whose targets it is held to")
    ap.add_argument("--other-compiler", required=True, metavar="'C VERSION'",
                    help="the compiler of the second plain loop, and its version")
    ap.add_argument("--enforce", action="store_true", help="fail when a target is missed")
    ap.add_argument("--record", metavar="FILE", help="also write the figures to FILE, as JSON")
    args = ap.parse_args()
    psim = {"shipped": args.psim_shipped, "mended": args.psim_mended}
    targets_of = column_targets(args.compiler)
    other_id, _, other_version = args.other_compiler.partition(" ")
    own_name, other_name = COMPILER_NAMES[args.compiler], COMPILER_NAMES.get(other_id, other_id)

    jobs = [job for bound, _, models in BOUNDS for model in models for job in runs(bound, model)]

    def time(job):
        bound, model, routine, case, length = job
        extra = [] if length is None else [str(length)]
        return psim_cycles(psim[bound], model, args.driver, routine, case, *extra)

    with ThreadPoolExecutor(os.cpu_count()) as pool:
        cycles = dict(zip(jobs, pool.map(time, jobs)))
    if args.record:
        write_record(args.record, cycles, args.title, args.compiler,
                     {f"the plain loop by {own_name}": BASELINE,
                      f"the plain loop by {other_name}": OTHER_BASELINE})

    print(f"Cycles of strrchr, {args.title}, on psim's timing models: ours / the plain "
          f"loop built by {own_name} / the plain loop built by {other_name} {other_version} "
          f"(ours as a ratio to {own_name}'s plain loop, whose targets it is held to; and to "
          "the faster of the two, at most 1; for the empty string, the cycles more)\n")
    names = {key: name for key, name, _ in COLUMNS}
    missed, ours_all, slower_all = [], {}, {}
    for bound, title, models in BOUNDS:
        print(f"{title[0].upper()}{title[1:]}:\n")
        print("| model | " + " | ".join(t for _, t, _ in COLUMNS) + " |")
        print("| --- |" + " ---: |" * len(COLUMNS))
        for model in models:
            ours = ours_all[bound, model] = figures(cycles, bound, model, OURS)
            base = figures(cycles, bound, model, BASELINE)
            other = figures(cycles, bound, model, OTHER_BASELINE)
            best = faster(base, other)
            cells = []
            for key, name, _ in COLUMNS:
                if key == "empty":  # cycles more than the plain loop, not a ratio
                    cells.append(f"{cell(ours[key])} / {cell(base[key])} / {cell(other[key])} "
                                 f"({float(ours[key] - base[key]):+.2g}; "
                                 f"{float(ours[key] - best[key]):+.2g})")
                    continue
                bar = target(targets_of[key], bound)
                cells.append(f"{cell(ours[key])} / {cell(base[key])} / {cell(other[key])} "
                             f"({ratio_text(ours[key] / base[key], bar)}; "
                             f"{ratio_text(ours[key] / best[key], 1)})")
            for key, value, bar in missed_targets(ours, base, bound, args.compiler):
                missed.append(f"{model}, {title}, {names[key]}: " + (
                    f"{cell(value)} cycles more than the plain loop > {bar}" if key == "empty"
                    else f"{float(value):.4f} of the plain loop > {float(bar):g}"))
            slower_all[bound, model] = slower = never_slower(ours, (base, other))
            for key, value, least in slower:
                if key in names:
                    missed.append(f"{model}, {title}, {names[key]}: {cell(value)} against "
                                  f"the faster plain loop's {cell(least)}")
            print(f"| {model} | " + " | ".join(cells) + " |")
        print()
        # The targets as the verdicts above took them, for this bound.
        print(f"Targets for this bound, as a ratio to {own_name}'s plain loop: "
              + "; ".join(f"{names[key]} at most {float(target(t, bound)):g}"
                          for key, t in targets_of.items() if t)
              + f"; and the empty string at most {EMPTY_EXTRA} cycles more than the plain "
              "loop; against the faster plain loop, every cell at most 1, the empty string "
              f"at most {EMPTY_EXTRA} cycles more\n")

    print(f"Cycles of strrchr on short strings, {args.title}: ours / the faster plain loop "
          f"({own_name}'s or {other_name}'s), per call; a cell where ours is slower is in bold "
          f"(at length 0, the empty string, ours may take {EMPTY_EXTRA} cycle more)\n")
    bounds = [(bound, title.split(" (")[0], model) for bound, title, models in BOUNDS
              for model in models]
    for case, position in POSITIONS:
        print(f"Short strings, {position}:\n")
        print("| length | " + " | ".join(f"{model}, {title}" for _, title, model in bounds) + " |")
        print("| ---: |" + " ---: |" * len(bounds))
        for length in range(SHORTEST_MOST + 1):
            row = []
            for bound, _, model in bounds:
                ours = ours_all[bound, model][case, length]
                best = faster(figures(cycles, bound, model, BASELINE),
                              figures(cycles, bound, model, OTHER_BASELINE))[case, length]
                slow = any(key == (case, length) for key, _, _ in slower_all[bound, model])
                text = f"{cell(ours)} / {cell(best)}"
                row.append(f"**{text}**" if slow else text)
            print(f"| {length} | " + " | ".join(row) + " |")
        print()
    for bound, title, model in bounds:
        for key, value, least in slower_all[bound, model]:
            if key not in names:
                case, length = key
                missed.append(f"{model}, {title}, short string of {length} "
                              f"byte{'' if length == 1 else 's'}, "
                              f"{dict(POSITIONS)[case]}: {cell(value)} cycles against the "
                              f"faster plain loop's {cell(least)}")

    at = floor_cells(ours_all)
    print(f"Per-byte cells at the model's floor ({FLOOR['shipped']} cycles a byte with branches "
          f"predicted, {FLOOR['mended']} with them waiting), {args.title}:\n")
    print("| model, bound | " + " | ".join(names[key] for key in PER_BYTE) + " |")
    print("| --- |" + " :---: |" * len(PER_BYTE))
    for bound, title, models in BOUNDS:
        for model in models:
            print(f"| {model}, {title.split(' (')[0]} | " + " | ".join(
                "floor" if key in at[bound, model] else cell(ours_all[bound, model][key])
                for key in PER_BYTE) + " |")
    count, least = sum(map(len, at.values())), FLOOR_CELLS[args.compiler]
    print(f"\nAt the floor: {count} of {len(PER_BYTE) * len(at)} cells, target at least {least}\n")
    if floor_missed(count, args.compiler):
        missed.append(f"{count} of {len(PER_BYTE) * len(at)} per-byte cells at the floor < {least}")
    print(f"Met on every model-bound: {'no' if missed else 'yes'}")
    for m in missed:
        print(f"MISSED: {m}")
    print()
    return 1 if missed and args.enforce else 0


if __name__ == "__main__":
    sys.exit(main())
