# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Runs the proofs of prove.py on one object and prints each verdict:
"proved", a failed claim ("violated: NAME", with its counterexample) or a
refusal ("refused: WHY", such as "refused: resource limit N reached"),
apart. tools/prove is its command; tests/proof.py uses it for the mutants.
Every run ends with "N passed, N failed", a refusal counted as failed."""
import os
import re
import time

import tally

from ppc import contract as C
from ppc import linked, prove, run

NULL_CHECK = re.compile(r"\bp\s*==\s*(nullptr|NULL|0)\b")
METHODS = ("body", "null", "inductive", "bounded")
LENGTHS = "0-16"


def check_line(source):
    """The line of the routine's null check, read from its source."""
    with open(source) as f:
        lines = [n for n, text in enumerate(f, 1) if NULL_CHECK.search(text)]
    if len(lines) != 1:
        raise SystemExit(f"{source}: {len(lines)} lines test p against null, expected one")
    return lines[0]


def parse_lengths(text):
    """'0-16' is every length from 0 to 16, both included."""
    lo, _, hi = text.partition("-")
    lo, hi = int(lo), int(hi or lo)
    if hi < lo:
        raise SystemExit(f"--lengths {text}: the upper length is below the lower")
    return list(range(lo, hi + 1))


class Tally:
    """Verdicts: proved, failed (a claim violated) and refused, kept apart."""

    def __init__(self, quiet=False):
        self.passed = self.failed = self.refused = 0
        self.quiet = quiet
        self.verdicts = []  # (method, "proved" | "failed" | "refused", text)

    def say(self, text):
        if not self.quiet:
            print(text)

    def proved(self, method, text):
        self.passed += 1
        self.verdicts.append((method, "proved", text))
        self.say(f"ok      {method}: {text}")

    def violated(self, method, text):
        self.failed += 1
        self.verdicts.append((method, "failed", text))
        self.say(f"FAIL    {text}")

    def refuse(self, method, text):
        self.refused += 1
        self.verdicts.append((method, "refused", text))
        self.say(f"REFUSED {text}")

    def end(self):
        """The ending line; the exit status, 0 only if all proved."""
        if self.refused:
            print(f"{self.refused} refused, counted as failed (no verdict: not a failed claim)")
        return tally.end(self.passed, self.failed + self.refused)


class Target:
    """One object and what its proofs need: the names, the null check's
    line, the file as the build passes it, the solver's limit; `program`,
    the object once loaded, if the caller has it; `ld`, the target's linker
    (linked.py), if not the one on the PATH; `linker_check` False leaves
    that check out, for a test of the other rules alone."""

    def __init__(self, path, prefix, source, file, rlimit=run.RLIMIT, program=None, ld=None,
                 linker_check=True):
        self.path, self.prefix, self.source, self.file = path, prefix, source, file
        self.entry, self.alias, self.callee = (prefix + n for n in (C.ENTRY, C.ALIAS, C.CALLEE))
        self.rlimit = rlimit
        self.ld, self.linker_check = ld, linker_check
        self._program = program

    def program(self):
        """The object, loaded on the first method's call and checked against
        the target's linker (linked.py) on every call, so that a refusal of
        either is every method's verdict. A Program never changes once built:
        every method and every solver shares it."""
        if self._program is None:
            self._program = run.Program(self.path)
        if self.linker_check:
            linked.check(self._program, self.ld)
        return self._program

    def solver(self):
        return run.Solver(self.rlimit)


def _model(text, q, f):
    return f"{text} ({prove.describe(q, f.model)})" if f.model is not None else text


def body(t, tally):
    sym = prove.one_body(t.program(), [t.entry, t.alias])
    tally.proved("body", f"one body: {t.entry} and {t.alias} are {sym.section}+{sym.value:#x}, "
                         f"{sym.size} bytes")


def null(t, tally):
    line = check_line(t.source)
    solver = t.solver()
    start = time.time()
    q = prove.null_path(t.program(), t.entry, t.callee, t.file.encode(), line, solver)
    tally.proved("null", f"null path: one call of {t.callee} with the format, the qualifier, the "
                         f"condition, the file {t.file!r} and the line {line}, CR bit 6 clear, r1 "
                         f"16-byte aligned and the bottom of its own frame, the back chain; p never "
                         f"read; a null result; stack within [entry r1 - {q.depth}, entry r1]: "
                         f"{time.time() - start:.1f} s, {solver.queries} queries, "
                         f"largest {solver.most} resource units")


def inductive(t, tally, invariants=False):
    proof = prove.Inductive(t.program(), t.entry, t.solver())
    start = time.time()
    try:
        proof.prove()
    except run.Failed as f:
        raise run.Failed(_model(str(f), proof, f))
    tally.proved("inductive", f"every length, by induction: {len(proof.heads)} loop heads, stack "
                              f"within [entry r1 - {proof.depth}, entry r1], assuming "
                              f"{prove.clear_of(proof.assumed)}: {time.time() - start:.1f} s, "
                              f"{proof.solver.queries} queries, largest {proof.solver.most} resource units")
    if invariants:
        for (section, offset), facts in proof.invariants():
            tally.say(f"  invariant at {section}+{offset:#x}: " + "; ".join(facts))


def bounded(t, tally, lengths):
    solver = t.solver()
    start = at = time.time()
    depth, assumed, queries = 0, frozenset(), 0
    try:
        for q in prove.bounded(t.program(), t.entry, lengths, solver):
            depth, assumed = max(depth, q.depth), assumed | q.assumed
            tally.say(f"  bounded, length {q.length}: {time.time() - at:.1f} s, "
                      f"{solver.queries - queries} queries")
            at, queries = time.time(), solver.queries
    except run.Failed as f:
        raise run.Failed(f"length {f.question.length}: " + _model(str(f), f.question, f))
    tally.proved("bounded", f"every length from {lengths[0]} to {lengths[-1]} "
                            f"({len(lengths)} lengths), stack within [entry r1 - {depth}, entry r1], "
                            f"assuming {prove.clear_of(assumed)}: "
                            f"{time.time() - start:.1f} s, {solver.queries} queries, "
                            f"largest {solver.most} resource units")


def run_method(t, tally, method, lengths=None, invariants=False):
    """One method's verdict into the tally; returns it, 'proved', 'failed'
    or 'refused', and its text."""
    try:
        {"body": lambda: body(t, tally), "null": lambda: null(t, tally),
         "inductive": lambda: inductive(t, tally, invariants),
         "bounded": lambda: bounded(t, tally, lengths or parse_lengths(LENGTHS))}[method]()
    except run.Failed as f:
        tally.violated(method, f"{method}: {f}")
    except run.Refused as r:
        tally.refuse(method, f"{method}: refused: {r}")
    _, verdict, text = tally.verdicts[-1]
    return verdict, text


def default_source():
    here = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return os.path.join(here, "common", "lib", "libc", "string", "strrchr.cpp"), here


def find_prefix(program):
    """The prefix of the object's one global strrchr, or None."""
    names = [s.name for s in program.elf.symbols
             if s.name.endswith(C.ENTRY) and s.type == "FUNC" and s.bind == "GLOBAL"]
    return names[0][:-len(C.ENTRY)] if len(names) == 1 else None
