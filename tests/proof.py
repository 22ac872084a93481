#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Proves a strrchr object correct on its own instructions, for every
string and every ch (tools/ppc/prove.py says what is proved and how).

    proof.py inductive OBJECT --prefix P [--frame-stores]
    proof.py bounded   OBJECT --prefix P [--frame-stores] [--lengths 0-16]
    proof.py null      OBJECT --prefix P --source S --file F
    proof.py body      OBJECT --prefix P
    proof.py mutant    OBJECT --prefix P --source S --file F --mutant NAME [--frame-stores]
    proof.py semantics OBJECT... [--plant FAULT]

--prefix is the prefix of the object's symbols ('' for the kernel's own
form); --frame-stores lets the normal path store into its own stack frame
(clang keeps one on every call); --source is the routine's source, where
the line of the null check is read; --file is the path that the build
passes as __FILE__.

A mutant is the object with one instruction word changed, found by its
pattern; it must fail to prove, and the test fails if the pattern is not
found. `semantics` compares the semantics with qemu's (Unicorn) on the
objects' words and on random words of the same forms; with --plant, a
known fault is planted in the semantics, and the comparison must find it.
Every run ends with "N passed, N failed".
"""
import argparse
import os
import re
import sys
import tempfile
import time

from ppc import decode, run, prove

NULL_CHECK = re.compile(r"\bp\s*==\s*(nullptr|NULL|0)\b")


def check_line(source):
    """The line of the routine's null check, read from its source."""
    with open(source) as f:
        lines = [n for n, text in enumerate(f, 1) if NULL_CHECK.search(text)]
    if len(lines) != 1:
        raise SystemExit(f"{source}: {len(lines)} lines test p against null, expected one")
    return lines[0]


class Tally:
    def __init__(self):
        self.passed = self.failed = 0

    def ok(self, text):
        self.passed += 1
        print(f"ok   {text}")

    def bad(self, text):
        self.failed += 1
        print(f"FAIL {text}")

    def end(self):
        if self.passed + self.failed == 0:
            print("checked nothing")
            self.failed = 1
        print(f"{self.passed} passed, {self.failed} failed")
        return 1 if self.failed else 0


def names(args):
    return args.prefix + "strrchr", args.prefix + "rindex", args.prefix + "kern_assert"


def run_inductive(args, path, tally, quiet=False):
    entry, _, _ = names(args)
    proof = prove.Inductive(run.Program(path), entry, args.frame_stores)
    t = time.time()
    try:
        proof.prove()
    except run.Failed as f:
        where = f" ({prove.describe(proof, f.model)})" if f.model is not None else ""
        tally.bad(f"inductive, every length: {f}{where}")
        return False
    tally.ok(f"inductive, every length: {time.time() - t:.1f} s, {proof.solver.queries} queries, "
             f"{len(proof.edges)} loop heads")
    if not quiet:
        for (section, offset), facts in proof.invariants():
            print(f"  invariant at {section}+{offset:#x}: " + "; ".join(facts))
    return True


def run_bounded(args, path, tally, lengths):
    entry, _, _ = names(args)
    program = run.Program(path)
    solver = run.Solver()
    all_ok = True
    t0 = time.time()
    for n in lengths:
        t, q0 = time.time(), solver.queries
        try:
            prove.bounded(program, entry, args.frame_stores, n, solver)
        except run.Failed as f:
            q = prove.Bounded(program, solver, prove.entry_of(program), args.frame_stores, n)
            where = f": {prove.describe(q, f.model)}" if f.model is not None else ""
            tally.bad(f"bounded, length {n}: {f}{where}")
            all_ok = False
            break
        tally.ok(f"bounded, length {n}: {time.time() - t:.1f} s, {solver.queries - q0} queries")
    print(f"bounded, lengths {lengths[0]}-{lengths[-1]}: {time.time() - t0:.1f} s, "
          f"{solver.queries} queries")
    return all_ok


def run_null(args, path, tally):
    entry, _, callee = names(args)
    line = check_line(args.source)
    solver = run.Solver()
    t = time.time()
    try:
        prove.null_path(run.Program(path), entry, callee, args.file.encode(), line, solver)
    except run.Failed as f:
        tally.bad(f"null path: {f}")
        return False
    tally.ok(f"null path: one call of {callee} with the five arguments (line "
             f"{line}), CR bit 6 clear, r1 aligned, p never read, a null "
             f"result: {time.time() - t:.1f} s, {solver.queries} queries")
    return True


def run_body(args, path, tally):
    entry, alias, _ = names(args)
    try:
        sym = prove.one_body(run.Program(path), [entry, alias])
    except run.Failed as f:
        tally.bad(f"one body: {f}")
        return False
    tally.ok(f"one body: {entry} and {alias} are {sym.section}+{sym.value:#x}, {sym.size} bytes")
    return True


# -- mutants: one instruction word changed, found by its pattern
def _insns(program, sections=None):
    for (section, offset), loc in sorted(program.code.items()):
        if isinstance(loc, run.Located) and (sections is None or section in sections):
            yield loc


def _main_section(program, args):
    return program.function(names(args)[0]).section


def m_load_offset(program, args, line):
    for loc in _insns(program):
        i = loc.insn
        if i.name == "lbzu" and i.imm == 1:
            return loc, decode.encode_d(35, i.rt, i.ra, 2), "the first lbzu rD,1(rA) reads at offset 2"


def m_compare_register(program, args, line):
    for loc in _insns(program):
        i = loc.insn
        if i.name == "cmpl" and i.ra != i.rb:
            other = next(r for r in range(3, 32) if r not in (i.ra, i.rb))
            word = (i.word & ~(31 << 11)) | (other << 11)
            return loc, word, f"the first cmplw between two GPRs compares with r{other}"


def _first_backward_branch(program):
    """The first conditional branch that goes back, or None."""
    return next((loc for loc in _insns(program)
                 if loc.insn.name == "bc" and not loc.insn.bo & 0x10 and loc.insn.disp < 0), None)


def m_inverted_branch(program, args, line):
    loc = _first_backward_branch(program)
    if loc:
        return loc, loc.insn.word ^ (0x08 << 21), "the first backward conditional branch inverted"


def m_result_unset(program, args, line):
    section = _main_section(program, args)
    for loc in _insns(program, {section}):
        i = loc.insn
        computed = not i.access and not (i.name == "addi" and i.ra == 0)
        if computed and 3 in i.writes_gpr() and 3 not in i.reads_gpr():
            return loc, decode.NOP, f"the first computation of r3 ({i}) dropped"


def m_cr6_kept(program, args, line):
    for loc in _insns(program):
        i = loc.insn
        if i.name == "crxor" and i.rt == i.ra == i.rb == 6:
            return loc, decode.NOP, "the crxor 6,6,6 (crclr) before the call dropped"


def m_line(program, args, line):
    for loc in _insns(program):
        i = loc.insn
        if i.name == "addi" and i.ra == 0 and i.imm == line and loc.imm16 is None:
            return loc, decode.encode_d(14, i.rt, 0, line + 1), f"li r{i.rt},{line} loads {line + 1}"


def m_format_pointer(program, args, line):
    """The last instruction before the call of kern_assert that sets r3:
    a load from the GOT reads the next word; an addi of a relocated low
    half loses its high half."""
    _, _, callee = names(args)
    calls = [loc for loc in _insns(program) if loc.target == ("external", callee)]
    if len(calls) != 1:
        return None
    call = calls[0]
    before = [loc for loc in _insns(program, {call.section}) if loc.offset < call.offset]
    for loc in reversed(before):
        i = loc.insn
        if 3 in i.writes_gpr():
            if i.access and i.access.kind == "load" and loc.imm16 is None:
                # Another argument's pointer: the word that a load from the
                # same base register gets for another argument.
                other = next((o.insn for o in before if o.insn.name == i.name and o.insn.ra == i.ra
                              and o.insn.imm != i.imm and o.insn.rt in (4, 5, 6)), None)
                if other is None:
                    return None
                return loc, decode.encode_d(i.word >> 26, i.rt, i.ra, other.imm), \
                    f"the format pointer loaded from the word that r{other.rt} gets"
            if i.name == "addi" and loc.imm16 is not None:
                return loc, decode.encode_d(14, i.rt, 0, 0), \
                    "the format pointer's high half dropped (addi r3,0,lo)"
            return None


def m_loop_without_load(program, args, line):
    loc = _first_backward_branch(program)
    if loc:
        return loc, loc.insn.word & ~0xFFFC, "the first backward conditional branch made a loop on itself"


def m_unknown_instruction(program, args, line):
    sym = program.function(names(args)[0])
    loc = program.code[sym.section, sym.value]
    return loc, FMR, "the first instruction made a floating-point move, which the decoder does not know"


FMR = 0xFC000090  # fmr f0,f0
# The mutants that the proof must refuse, by name, rather than fail.
REFUSED = {"unknown_instruction"}

MUTANTS = {
    "load_offset": m_load_offset, "compare_register": m_compare_register,
    "inverted_branch": m_inverted_branch, "result_unset": m_result_unset,
    "cr6_clear_dropped": m_cr6_kept, "line_number": m_line, "format_pointer": m_format_pointer,
    "loop_without_load": m_loop_without_load, "unknown_instruction": m_unknown_instruction,
}


def write_mutant(path, program, loc, word, out):
    sec = program.sections[loc.section]
    with open(path, "rb") as f:
        raw = bytearray(f.read())
    at = sec.offset + loc.offset
    raw[at:at + 4] = word.to_bytes(4, "big")
    with open(out, "wb") as f:
        f.write(raw)


def run_mutant(args, path, tally):
    program = run.Program(path)
    line = check_line(args.source)
    found = MUTANTS[args.mutant](program, args, line)
    if not found:
        tally.bad(f"mutant {args.mutant}: its pattern is not in {path}")
        return
    loc, word, what = found
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "mutant.o")
        write_mutant(path, program, loc, word, out)
        changed = run.Program(out).code[loc.section, loc.offset]
        print(f"mutant {args.mutant}: {loc} becomes {changed.insn if isinstance(changed, run.Located) else changed}: {what}")
        inner = Tally()
        stages = [("null", lambda: run_null(args, out, inner)),
                  ("inductive", lambda: run_inductive(args, out, inner, quiet=True)),
                  ("bounded", lambda: run_bounded(args, out, inner, list(range(0, 17))))]
        refuse = args.mutant in REFUSED
        for name, stage in stages:
            try:
                proved = stage()
            except run.Refused as r:
                tally.ok(f"mutant {args.mutant}: refused by the {name} proof: {r}")
                return
            if not proved:
                (tally.bad if refuse else tally.ok)(
                    f"mutant {args.mutant}: fails the {name} proof" + (", not refused" if refuse else ""))
                return
        tally.bad(f"mutant {args.mutant}: proves, though {what}")


def parse_lengths(text):
    lo, _, hi = text.partition("-")
    return list(range(int(lo), int(hi or lo) + 1))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=("inductive", "bounded", "null", "body", "mutant", "semantics"))
    ap.add_argument("objects", nargs="+")
    ap.add_argument("--prefix", default="")
    ap.add_argument("--frame-stores", action="store_true")
    ap.add_argument("--lengths", default="0-16")
    ap.add_argument("--source")
    ap.add_argument("--file")
    ap.add_argument("--mutant", choices=sorted(MUTANTS))
    ap.add_argument("--plant")
    ap.add_argument("--seed", type=int, default=12)
    args = ap.parse_args()
    tally = Tally()
    if args.mode == "semantics":
        from ppc import unicorn_check
        return unicorn_check.main(args.objects, args.plant, args.seed)
    if args.mode in ("null", "mutant") and not (args.source and args.file):
        ap.error(f"{args.mode} takes --source and --file")
    if args.mode == "mutant" and not args.mutant:
        ap.error("mutant takes --mutant")
    for path in args.objects:
        try:
            {"inductive": lambda: run_inductive(args, path, tally),
             "bounded": lambda: run_bounded(args, path, tally, parse_lengths(args.lengths)),
             "null": lambda: run_null(args, path, tally),
             "body": lambda: run_body(args, path, tally),
             "mutant": lambda: run_mutant(args, path, tally)}[args.mode]()
        except run.Refused as r:
            tally.bad(f"{path}: refused: {r}")
    return tally.end()


if __name__ == "__main__":
    sys.exit(main())
