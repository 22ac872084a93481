#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Checks, on the target, how the delivered strrchr reads its string.

    load_order.py --driver D --qemu Q --prefix P

The driver (strrchr_trace_driver) makes one call. qemu traces it with the
registers, one instruction per block, inside the routine's own code only;
each load is matched to the address that it reads. A string of length N
must be read by exactly N+1 loads, each of one byte, at the string's
addresses in order, up to the terminator and never past it; nothing else
may be read but the routine's own stack frame.
"""
import argparse
import sys

import tally
from powerpc import effective_address, find_routine, qemu_trace, reads_data

LENGTHS = (0, 1, 2, 3, 7, 8, 64, 255)
# (pattern, search byte): no match, all match, the terminator, every other
# byte, runs of two, the last byte of each pair.
PATTERNS = (("x", ord("a")), ("a", ord("a")), ("x", 0), ("xa", ord("a")),
            ("aax", ord("a")), ("ab", ord("b")))


def expected(length, pattern, ch):
    s = bytes((pattern * (length // len(pattern) + 1))[:length], "latin-1") + b"\0"
    i = s.rfind(bytes([ch & 0xFF]))
    return "null" if i < 0 else str(i)


def check(args, routine, n, pattern, ch):
    """The problems with one call's reads, if any."""
    out, status, steps = qemu_trace(args.qemu, routine, args.driver, str(n), pattern, str(ch),
                                    registers=True)
    if status != 0:
        return [f"the driver failed with status {status}"]
    fields = dict(line.split(" ", 1) for line in out.splitlines())
    address, result = int(fields["string"], 0), fields["result"]
    loads = []
    for pc, gprs in steps:
        insn = routine.code[pc]
        if reads_data(insn):
            loads.append((insn, effective_address(insn, gprs)))
    problems = []
    if not steps:
        problems.append("nothing of the routine was traced")
    if result != expected(n, pattern, ch):
        problems.append(f"result {result}, expected {expected(n, pattern, ch)}")
    if len(loads) != n + 1:
        problems.append(f"{len(loads)} loads, expected {n + 1}")
    wide = sorted({str(i) for i, _ in loads if i.access.size != 1})
    if wide:
        problems.append(f"loads wider than a byte: {wide}")
    wanted = [address + i for i in range(n + 1)]
    if [a for _, a in loads] != wanted[:len(loads)]:
        problems.append("loads not at the string's bytes in order: "
                        + " ".join(f"{a:#x}" if a is not None else "?" for _, a in loads[:12]))
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("driver", "qemu", "prefix"):
        ap.add_argument("--" + option, required=True)
    args = ap.parse_args()
    routine = find_routine(args.driver, args.prefix + "strrchr", "strrchr.cpp")
    failures = 0
    cases = [(n, pattern, ch) for n in LENGTHS for pattern, ch in PATTERNS]
    for n, pattern, ch in cases:
        problems = check(args, routine, n, pattern, ch)
        tag = f"length {n}, pattern {pattern!r}, ch {ch}"
        if problems:
            failures += 1
            print(f"FAIL {tag}: " + "; ".join(problems))
        else:
            print(f"ok   {tag}: {n + 1} byte loads, in order, none past the terminator")
    passed = len(cases) - failures
    if not cases:  # a check that looked at nothing has failed
        print("FAIL no cases: nothing was checked")
        failures = 1
    return tally.end(passed, failures)


if __name__ == "__main__":
    sys.exit(main())
