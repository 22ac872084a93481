# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""tools/prove: proves a strrchr object, built from this tree's source
with any toolchain, flags or prefix, correct on its own instructions
(PROOF.md, "What is proved"), method by method.

It prints each method's verdict: proved, with the claims that it proved by
name; violated, the claim that the object broke with a counterexample (for
the result, what was returned and what was expected); or refused, why the
prover could not judge it. Then what the proofs assumed: the caller's side
of the ABI, the stack's rules, where the string may lie and what the callee
may do. A run that leaves out a method, a default length or the check
against the linker proves part of the contract only: its last line says
so, and it exits "partial" even when all that it ran proved."""
import argparse
import os
import sys
import textwrap

from ppc import linked, report, run, status


def _lengths(text):
    try:
        return report.parse_lengths(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r}: not LOW-HIGH, such as 0-16")
    except SystemExit as e:
        raise argparse.ArgumentTypeError(str(e))


def partial(methods, lengths, proved=True, linker_checked=True, symbols_checked=True):
    """The line that a run of `methods`, the bounded proof over `lengths`,
    ends with when it leaves part of the contract out (`proved`: all that
    it ran proved; `linker_checked`: the picture checked against ld;
    `symbols_checked`: the object's symbols); None when it leaves nothing out."""
    left = [m for m in report.METHODS if m not in methods] + ([] if symbols_checked else ["the symbols"])
    short = set(report.parse_lengths(report.LENGTHS)) - set(lengths) if "bounded" in methods else ()
    if not left and not short and linker_checked:
        return None
    ran = [f"bounded (lengths {report.spans(lengths)})" if m == "bounded" and short else m
           for m in methods]
    out = left + ([f"bounded lengths {report.spans(short)}"] if short else []) + \
        ([] if linker_checked else ["the linker's picture"])
    return (f"partial: {'proved' if proved else 'ran'} {', '.join(ran)} only; "
            f"not run: {', '.join(out)}")


def main(argv=None):
    ap = argparse.ArgumentParser(
        prog="tools/prove", description=__doc__,
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="exit status:\n" + "\n".join(textwrap.fill(text, 79, initial_indent=f"  {n}  ",
                                                           subsequent_indent="     ")
                                             for n, text in status.MEANINGS))
    ap.add_argument("object", help="the object file: a relocatable ELF file for 32-bit "
                                   "big-endian PowerPC")
    ap.add_argument("--prefix", help="the prefix of the object's symbols ('' for the kernel's "
                                     "form); by default, that of its one global strrchr")
    ap.add_argument("--source", help="the routine's source, where the null check's line is "
                                     "read (default: this tree's)")
    ap.add_argument("--file", help="the file name that the build passed as __FILE__ (default: "
                                   "the source's path from the tree's top, as this tree's build passes it)")
    ap.add_argument("--method", action="append", choices=report.METHODS,
                    help="run only this method (repeatable; default: all)")
    ap.add_argument("--lengths", default=report.LENGTHS, type=_lengths,
                    help="the bounded proof's lengths, both ends included (default %(default)s)")
    ap.add_argument("--rlimit", type=int, default=run.RLIMIT,
                    help="each solver query's limit in z3's resource units (default %(default)s)")
    ap.add_argument("--ld", help="the target's linker, which every proof's picture of the object "
                                 f"is checked against (default: {linked.LD} on the PATH)")
    ap.add_argument("--without-linker-check", action="store_true",
                    help="leave out the check of the proof's picture against ld, to see what the "
                         "other rules alone make of an object; the run is then partial")
    ap.add_argument("--without-symbol-check", action="store_true",
                    help="leave out the check of the object's symbols (the two exported names and "
                         "kern_assert alone), to see what the other rules alone make of an object; "
                         "the run is then partial")
    ap.add_argument("--invariants", action="store_true", help="print the loop heads' invariants")
    args = ap.parse_args(argv)
    source, top = report.default_source()
    source = args.source or source
    file = args.file if args.file is not None else os.path.relpath(os.path.abspath(source), top)
    methods = list(dict.fromkeys(args.method or report.METHODS))
    # What the command line names must be there to read: not being able to
    # is the caller's mistake, never a verdict on an object.
    try:
        with open(args.object, "rb"):
            pass
        if "null" in methods:
            report.check_line(source)
    except OSError as e:
        ap.error(f"{e.filename}: {e.strerror}")
    except SystemExit as e:
        ap.error(f"--source: {e}")
    tally = report.Tally()
    try:
        program = run.Program(args.object)
        prefix = args.prefix if args.prefix is not None else report.find_prefix(program)
    except run.Refused as r:
        why = str(r) if str(r).startswith(args.object) else f"{args.object}: {r}"
        tally.refuse("load", f"load: refused: {why}")
        tally.end()
        return tally.status(False)
    if prefix is None:
        ap.error(f"{args.object}: no one global strrchr to take the prefix from: give --prefix")
    print(f"object {args.object}, prefix {prefix!r}, source {source}, __FILE__ {file!r}")
    if program.ignored:
        print("ignored, never executed: " + ", ".join(program.ignored))
    checked = not args.without_linker_check
    try:
        if checked:
            linked.check(program, args.ld, prefix)
            made = linked.links(program, prefix, linked.find_ld(args.ld))
            print(f"the linker's picture: the object {made}, every warning fatal, as the proof "
                  "reads it, word for word")
        else:
            print("the linker's picture: not checked (--without-linker-check)")
    except run.Refused:
        pass  # every method says so
    target = report.Target(args.object, prefix, source, file, args.rlimit, program, args.ld, checked,
                           not args.without_symbol_check)
    lengths = args.lengths
    for method in methods:
        report.run_method(target, tally, method, lengths, args.invariants)
    print("assumed:")
    for text in report.assumptions(target, methods):
        print(f"  {text}")
    tally.end()
    left = partial(methods, lengths, not tally.failed and not tally.refused, checked,
                   not args.without_symbol_check)
    if left:
        print(left)
    return tally.status(left is None)


if __name__ == "__main__":
    sys.exit(main())
