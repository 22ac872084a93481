#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""The proofs' own checks (tools/prove runs the proofs themselves):

    proof mutant    OBJECT --prefix P --source S --file F --mutant NAME
    proof claim     OBJECT --prefix P --source S --file F --claim NAME --method M
                    [--lengths 0-3]
    proof limit     OBJECT --prefix P
    proof semantics OBJECT... [--plant FAULT]
    proof cases

A mutant (mutants.py) is the object with a few instruction words changed,
found by their pattern (code that needs more room goes into an island
appended to its section, reached by a branch that takes an instruction's
place; patch.py); it must fail a proof with a violated claim, and the test
fails if the pattern is not found. A mutant that is only refused fails its
test, but the one whose expected verdict is a refusal (REFUSED). A claim
case (`claim`, cases.py) is the object changed so that one claim of the
contract alone is broken: the method named must fail with a violation of
that claim and of no other. `cases` lists the claim cases' tests and the
methods that run each, for CTest. `limit` runs a proof with a solver limit
too small to answer and requires a refusal that names it. `semantics`
compares the semantics with qemu's (Unicorn) on the objects' words and on
random words of the same forms; with --plant, a known fault is planted in
the semantics, and the comparison must find it. Every run ends with "N
passed, N failed".
"""
import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from ppc import contract as C  # noqa: E402
from ppc import report, run  # noqa: E402
from ppc.report import Tally  # noqa: E402

from proof import cases, mutants  # noqa: E402
from proof.code import Shape  # noqa: E402
from proof.patch import Patch  # noqa: E402


def run_mutant(args, path, tally):
    program = run.Program(path)
    found = mutants.MUTANTS[args.mutant](program, args)
    if not found:
        tally.bad(f"mutant {args.mutant}: its pattern is not in {path}")
        return
    if len(found) == 3:
        loc, word, what = found
        patch = Patch(program)
        patch.set(loc, word)
    else:
        patch, what = found
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "mutant.o")
        patch.write(path, out)
        changed = run.Program(out)
        for where in sorted(patch.words):
            print(f"mutant {args.mutant}: {where[0]}+{where[1]:#x} becomes {changed.code[where]}")
        for sec, words in patch.islands.items():
            start = program.sections[sec].size
            for n in range(len(words)):
                print(f"mutant {args.mutant}: island {changed.code[sec, start + 4 * n]}")
        print(f"mutant {args.mutant}: {what}")
        target = report.Target(out, args.prefix, args.source, args.file, ld=args.ld)
        inner = Tally(quiet=True)
        expect_refusal = args.mutant in mutants.REFUSED
        for method in ("null", "inductive", "bounded"):
            verdict, text = report.run_method(target, inner, method)
            print(f"mutant {args.mutant}: {verdict}: {text}")
            if verdict == "failed" and not expect_refusal:
                tally.ok(f"mutant {args.mutant}: caught, {text}")
                return
        verdicts = [v for _, v, _ in inner.verdicts]
        if expect_refusal:
            if all(v == "refused" for v in verdicts):
                tally.ok(f"mutant {args.mutant}: refused by every method, as expected")
            else:
                tally.bad(f"mutant {args.mutant}: not refused by every method: {verdicts}")
        elif "refused" in verdicts:
            tally.bad(f"mutant {args.mutant}: only refused, no claim violated, though {what}")
        else:
            tally.bad(f"mutant {args.mutant}: proves, though {what}")


def run_limit(args, path, tally):
    """A limit too small to answer: the verdict must be a refusal that names it."""
    limit = 1000
    target = report.Target(path, args.prefix, report.default_source()[0], "", rlimit=limit,
                           ld=args.ld)
    inner = Tally(quiet=True)
    verdict, text = report.run_method(target, inner, "inductive")
    print(f"inductive proof with a limit of {limit} resource units: {verdict}: {text}")
    if verdict == "refused" and f"resource limit {limit} reached" in text:
        tally.ok(f"refused, naming the limit: {text}")
    else:
        tally.bad(f"not refused for its limit: {verdict}: {text}")


def run_case(args, path, tally):
    """Each claim case of the test (one, or one per register) must fail the
    method with a violation of its claim alone: not another claim, not
    another failure, not a refusal, and not a proof."""
    table = cases.CASES[args.claim].cases
    program = run.Program(path)
    shape = Shape(program, args.prefix)
    lengths = report.parse_lengths(args.lengths)
    for name, (claims, find) in table.items():
        label = args.claim if name is None else f"{args.claim} {name}"
        found = find(Patch(program), shape)
        if not found:
            tally.bad(f"claim {label}: the case's pattern is not in {path}")
            continue
        patch, what = found
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "case.o")
            patch.write(path, out)
            target = report.Target(out, args.prefix, args.source, args.file, ld=args.ld)
            inner = report.Tally(quiet=True)
            verdict, text = report.run_method(target, inner, args.method, lengths)
            where = f"bounded, lengths {args.lengths}" if args.method == "bounded" else args.method
            if verdict == "failed" and cases.names_only(text, claims):
                tally.ok(f"claim {label}: {what}: {where}: {text}")
            else:
                want = " or ".join(str(c) if isinstance(c, C.Claim) else c for c in claims)
                tally.bad(f"claim {label}: {what}: {where}, expected a violation of {want} "
                          f"alone: {verdict}: {text}")


def list_cases():
    """The claim cases' tests, a line each: the name and the methods that run it."""
    for name, test in cases.CASES.items():
        print(name, *test.methods)
    return 0


class Counts(Tally):
    """This checker's own checks, passed or failed; it ends as every
    checker does (report.Tally.end), and it fails if it checked nothing."""

    def ok(self, text):
        self.passed += 1
        self.say(f"ok   {text}")

    def bad(self, text):
        self.failed += 1
        self.say(f"FAIL {text}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=("mutant", "claim", "limit", "semantics", "cases"))
    ap.add_argument("objects", nargs="*")
    ap.add_argument("--prefix", default="")
    ap.add_argument("--source")
    ap.add_argument("--file")
    ap.add_argument("--mutant", choices=sorted(mutants.MUTANTS))
    ap.add_argument("--claim", choices=sorted(cases.CASES))
    ap.add_argument("--method", choices=("inductive", "bounded", "null"))
    ap.add_argument("--lengths", default=cases.LENGTHS)
    ap.add_argument("--plant")
    ap.add_argument("--ld", help="the target's linker (default: the one on the PATH)")
    ap.add_argument("--seed", type=int, default=12)
    args = ap.parse_args()
    if args.mode == "cases":
        return list_cases()
    if not args.objects:
        ap.error(f"{args.mode} takes one or more objects")
    if args.mode == "semantics":
        from ppc import unicorn_check
        return unicorn_check.main(args.objects, args.plant, args.seed)
    if args.mode == "mutant" and not (args.source and args.file and args.mutant):
        ap.error("mutant takes --source, --file and --mutant")
    if args.mode == "claim" and not (args.source and args.file and args.claim and args.method):
        ap.error("claim takes --source, --file, --claim and --method")
    tally = Counts()
    for path in args.objects:
        try:
            {"mutant": lambda: run_mutant(args, path, tally),
             "claim": lambda: run_case(args, path, tally),
             "limit": lambda: run_limit(args, path, tally)}[args.mode]()
        except run.Refused as r:
            tally.bad(f"{path}: refused: {r}")
    return tally.end()


if __name__ == "__main__":
    sys.exit(main())
