#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Checks psim's timing models before the benchmark trusts them: pinned
loops (reference_loops.cpp) run under each model in each bound, and their
cycles a byte must be the ones derived below from the model's tables.

    reference_cycles.py --program P --psim-shipped S --psim-mended M

Ends with "N passed, N failed" and fails unless every loop gave its
figure. A mend of tools/psim-timing.patch that is lost, reverted or changed
gives another figure, and so does a build that took the wrong patch.

What the model does (sim/ppc/powerpc.igen, the model functions): every
instruction issues in program order, in the first cycle in which its input
and output registers are free and one of its two units is free; a unit
with issue count 1 is free again the next cycle, and its registers are
released `done` cycles after it issued, if write-back slots are left in
that cycle (two a cycle; the mended 601 too). A conditional branch first
waits for the CR field that it reads (model_wait_for_cr), and every branch
ends the cycle in which it issues (model_branches). Loads and the CR logic
instructions mark their register or field busy like the others.

The tables (unit, other unit, issue, done), from the instructions' entries:

    lbz, lbzu    601 IU,IU 1,2      603, 603e, 604 LSU,LSU 1,2
    addi, cmpi   601 IU,IU 1,1      603 IU,IU 1,1   603e IU,SRU 1,1
                                    604 SCIU1,SCIU2 1,1
    cror         601 IU,IU 1,1      603, 603e SRU,SRU 1,1   604 BPU,BPU 1,1
    bc           BPU, no unit held

Each loop scans 'x' bytes up to a terminator, one byte an iteration, and
starts its iteration at cycle 1 after the branch that ended the last one.

1. lbz r10,1(r9); addi r9,r9,1; cmpwi r10,0; bne (the EQ bit).
   Mended: lbz issues at 1 (on the 601, addi waits for the IU and issues at
   2; elsewhere addi issues at 1 on its own unit); cmpwi waits for r10,
   released at 3, and issues at 3; bne waits for cr0, released at 4, issues
   at 4 and ends it: 4 cycles on every model. Shipped, the field search
   starts at 0xc0000000, finds no field for the EQ bit, and bne issues at 3
   beside cmpwi: 3. Waiting therefore needs the field mend; on the 601 it
   also needs the second write-back slot: with one, lbz and addi, both
   done at 3, cannot both retire, and the loop takes 5.
2. The same with cmpwi r10,1 and bge (the LT bit), which the shipped
   search finds: the branch waits in both bounds, 4 cycles. It pins the
   shipped model as shipped: only the EQ and SO bits are lost.
3. lbz; addi; cmpwi cr7,r10,1; cror 24,28,28; bge cr6 (the LT bits).
   Mended: cmpwi issues at 3 as in 1; cror reads cr7 (field mask
   1 << (28 >> 2)), released at 4, and issues at 4; bge reads cr6, which
   cror holds until 5, issues at 5 and ends it: 5 cycles. Shipped, cror's
   masks are bit numbers (1 << 28, 1 << 24), which no field's busy bit
   matches: cror issues at 3, or on the 601 at 4 once the IU is free, and
   the branch beside it: 3 cycles (4 on the 601).
4. lbzu r10,1(r9); cmpwi r10,0; bne: the routine's own load. Mended:
   lbzu holds r10 and r9 until 3 and takes both write-back slots; cmpwi
   issues at 3, bne at 4: 4 cycles on every model. Shipped: 3, as in 1.
   On a 601 with one write-back slot an lbzu never retires and psim never
   ends, so this loop runs only once loops 1 to 3 gave their figures.

The 601's second write-back slot is the patch's own mend, from GCC's 601
pipeline description (gcc/config/rs6000/601.md: a load, update forms
included, one integer-unit cycle and a latency of 2, no write-back limit);
the shipped 601 is not a bound and is not run.
"""
import argparse
import os
import sys
from concurrent.futures import ThreadPoolExecutor

import tally
from powerpc import psim_cycles

# Lengths of equal digit count, so that the program's own reading of its
# argument costs the same at both.
SHORT, LONG = "0256", "1280"
LOOPS = [  # number, what it exercises, its cycles a byte: {bound: {model: cycles}}
    (1, "a branch on the EQ bit waits for its compare",
     {"shipped": {"603": 3, "603e": 3, "604": 3},
      "mended": {"601": 4, "603": 4, "603e": 4, "604": 4}}),
    (2, "a branch on the LT bit waits for its compare",
     {"shipped": {"603": 4, "603e": 4, "604": 4},
      "mended": {"601": 4, "603": 4, "603e": 4, "604": 4}}),
    (3, "a CR logic instruction waits for its field, a branch for it",
     {"shipped": {"603": 3, "603e": 3, "604": 3},
      "mended": {"601": 5, "603": 5, "603e": 5, "604": 5}}),
    (4, "a load with update retires",
     {"shipped": {"603": 3, "603e": 3, "604": 3},
      "mended": {"601": 4, "603": 4, "603e": 4, "604": 4}}),
]
# Loop 4 waits for the others: on a 601 that cannot retire it, psim would
# never end.
PHASES = [[1, 2, 3], [4]]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("program", "psim-shipped", "psim-mended"):
        ap.add_argument("--" + option, required=True)
    args = ap.parse_args()
    psim = {"shipped": args.psim_shipped, "mended": args.psim_mended}

    def per_byte(job):
        number, bound, model = job
        short, long = (psim_cycles(psim[bound], model, args.program, str(number), length)
                       for length in (SHORT, LONG))
        return (long - short) / (int(LONG) - int(SHORT))

    print("psim's timing models on pinned loops: cycles a byte, got (derived)\n")
    passed = failed = 0
    for phase in PHASES:
        jobs = [(number, bound, model) for number, _, expected in LOOPS if number in phase
                for bound in expected for model in expected[bound]]
        with ThreadPoolExecutor(min(len(jobs), os.cpu_count() or 1)) as pool:
            got = dict(zip(jobs, pool.map(per_byte, jobs)))
        for number, what, expected in LOOPS:
            if number not in phase:
                continue
            for bound, models in expected.items():
                cells = []
                for model, want in models.items():
                    value = got[number, bound, model]
                    ok = value == want
                    passed, failed = passed + ok, failed + (not ok)
                    cells.append(f"{model} {value:g}" + ("" if ok else f" (WRONG: derived {want})"))
                print(f"{'ok  ' if all('WRONG' not in c for c in cells) else 'FAIL'} loop {number}, "
                      f"{what}, {bound}: " + ", ".join(cells))
        if failed:
            later = [n for p in PHASES[PHASES.index(phase) + 1:] for n in p]
            if later:
                print(f"Not run: loop {', '.join(map(str, later))}, which needs the loops above")
            break
    print()
    return tally.end(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
