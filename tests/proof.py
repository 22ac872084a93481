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
    proof.py claim     OBJECT --prefix P --source S --file F --claim NAME --method M
                       [--frame-stores] [--lengths 0-3]
    proof.py semantics OBJECT... [--plant FAULT]

--prefix is the prefix of the object's symbols ('' for the kernel's own
form); --frame-stores lets the normal path store into its own stack frame
(clang keeps one on every call); --source is the routine's source, where
the line of the null check is read; --file is the path that the build
passes as __FILE__.

A mutant is the object with one instruction word changed, found by its
pattern; it must fail to prove, and the test fails if the pattern is not
found. A claim mutant (`claim`) is the object with a few words changed so
that one claim of the proof alone is broken; the method named must fail
with a violation of that claim and of no other. `semantics` compares the semantics with qemu's (Unicorn) on the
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

from ppc import contract, decode, run, prove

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
    proved = []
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
        proved.append(n)
    print(f"bounded, lengths {lengths[0]}-{lengths[-1]}: {time.time() - t0:.1f} s, "
          f"{solver.queries} queries")
    # The lengths proved, as they were run, for a test to hold against the
    # range that it asked for.
    if proved and proved == list(range(proved[0], proved[-1] + 1)):
        print(f"bounded: proved every length from {proved[0]} to {proved[-1]}")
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


# -- claim mutants: for each claim of the proof, an object that only that
# claim rejects, in each method that makes it. Each finds its words by
# pattern and returns ([(loc, word), ...], what), or None when the pattern
# is not in the object (the test then fails).
MR_DOT = 0x7C000379  # or. rA,rS,rS (mr.), rS in bits 6-10 and 16-20, rA in 11-15
BLR, BCTR = 0x4E800020, 0x4E800420


def _mr_dot(dest, src):
    return MR_DOT | (src << 21) | (dest << 16) | (src << 11)


def _body(program, args):
    return list(_insns(program, {_main_section(program, args)}))


def _null_check(program, args):
    """The compare of p (r3) with 0 into CR0, and the first branch after it
    on its EQ bit: the branch to the null report."""
    body = _body(program, args)
    for n, loc in enumerate(body):
        i = loc.insn
        if i.name in ("cmpi", "cmpli") and i.ra == 3 and i.imm == 0 and i.crf == 0:
            branch = next((b for b in body[n + 1:] if b.insn.name == "bc" and b.insn.bi == 2), None)
            return (loc, branch) if branch else None
    return None


def _call_of_callee(program, args):
    calls = [loc for loc in _insns(program) if loc.target == ("external", names(args)[2])]
    return calls[0] if len(calls) == 1 else None


def _branch_to(loc, target):
    """An unconditional b from loc to the offset target of its section."""
    return 0x48000000 | ((target - loc.offset) & 0x03FFFFFC)


def c_result(program, args, line):
    for loc in _body(program, args):
        i = loc.insn
        if i.name == "addi" and i.rt == 3 and i.ra not in (0, 3) and i.imm < 0:
            return [(loc, decode.encode_d(14, 3, i.ra, i.imm - 1))], \
                f"the first addi r3,r{i.ra},{i.imm} of the body subtracts one more"


def c_address(program, args, line):
    found = m_load_offset(program, args, line)
    return ([found[:2]], found[2]) if found else None


def _zero_exit(program, args):
    """The first branch, on a compare of a loaded byte (not p) with 0, that
    leaves when it is 0 and otherwise goes on to load the next byte: the
    search for 0's test of the first byte."""
    body = _body(program, args)
    for a, b, c in zip(body, body[1:], body[2:]):
        if a.insn.name in ("cmpi", "cmpli") and a.insn.imm == 0 and a.insn.ra != 3 \
                and b.insn.name in ("bc", "bclr") and b.insn.bi == 2 and b.insn.bo & 0x08 \
                and c.insn.name == "lbzu":
            return b, c
    return None


def c_nonzero(program, args, line):
    found = _zero_exit(program, args)
    if found:
        return [(found[0], decode.NOP)], f"the branch out at the terminator ({found[0].insn}) dropped"


def c_byte_load(program, args, line):
    for loc in _body(program, args):
        if loc.insn.name in ("lbz", "lbzu"):
            # lhz, lhzu: the primary opcode 6 above lbz's
            return [(loc, loc.insn.word + (6 << 26))], f"the first byte load ({loc.insn}) loads a halfword"


def c_all_read(program, args, line):
    """The search for 0 returns null after a first byte that is not 0: the
    right result for every string that it returns on, without the bytes
    after the first."""
    found = _zero_exit(program, args)
    if not found:
        return None
    exit_, load = found
    after = program.code[load.section, load.offset + 4]
    if exit_.insn.name == "bclr":
        leave = BLR
    else:
        leave = _branch_to(after, program.direct_target(exit_)[1])
    return [(load, decode.encode_d(14, 3, 0, 0)), (after, leave)], \
        "the search for 0 returns null after the first byte when it is not 0"


def c_store(program, args, line):
    """The first byte load stores; so does the null report's first save of a
    register into its frame, into the caller's frame (and its reload reads
    it back there)."""
    load = next((loc for loc in _body(program, args) if loc.insn.name in ("lbz", "lbzu")), None)
    call = _call_of_callee(program, args)
    if load is None or call is None:
        return None
    words = [(load, load.insn.word + (4 << 26))]  # stb, stbu
    report = list(_insns(program, {call.section}))
    push = next((n for n, loc in enumerate(report) if loc.insn.name == "stwu" and loc.insn.ra == 1), None)
    if push is None:
        return None
    save = next((loc for loc in report[push + 1:] if loc.insn.name == "stw" and loc.insn.ra == 1), None)
    if save is None:
        return None
    s = save.insn
    words.append((save, decode.encode_d(36, s.rt, 1, s.imm + 64)))
    words += [(loc, decode.encode_d(32, s.rt, 1, s.imm + 64)) for loc in report
              if loc.insn.name == "lwz" and (loc.insn.rt, loc.insn.ra, loc.insn.imm) == (s.rt, 1, s.imm)]
    return words, f"the first byte load ({load.insn}) stores, and the null report saves r{s.rt} 64 bytes higher"


def c_stack_read(program, args, line):
    """The first load from the stack, in the body or else in the null
    report, reads the word above, which nothing stored."""
    call = _call_of_callee(program, args)
    for section in (_main_section(program, args), call.section if call else None):
        for loc in _insns(program, {section}):
            i = loc.insn
            if i.name == "lwz" and i.ra == 1:
                return [(loc, decode.encode_d(32, i.rt, 1, i.imm + 4))], \
                    f"{loc.section}'s first load from the stack ({i}) reads 4 bytes higher"


def c_termination(program, args, line):
    """The first backward conditional branch that follows the compare that
    it reads goes back to that compare: a loop that changes nothing and
    loads nothing, endless once entered."""
    body = _body(program, args)
    for compare, branch in zip(body, body[1:]):
        c, b = compare.insn, branch.insn
        if b.name == "bc" and not b.bo & 0x10 and b.disp < 0 and c.name in ("cmp", "cmpl", "cmpi", "cmpli") \
                and c.crf == b.bi // 4:
            return [(branch, (b.word & ~0xFFFC) | (-4 & 0xFFFC))], \
                f"the loop branch {branch} goes back to its compare ({c})"


def c_return(program, args, line):
    words = [(loc, BCTR) for loc in _insns(program) if loc.insn.word == BLR]
    return (words, "every blr a bctr") if words else None


def c_kept_gpr(reg):
    def find(program, args, line):
        found = _null_check(program, args)
        if found:
            return [(found[0], _mr_dot(reg, 3))], f"the null check ({found[0].insn}) also copies p into r{reg}"
    return find


def c_kept_r1(program, args, line):
    """r1 not restored: the body's pop of its frame adds 16 more; with no
    frame in the body, its first compare of a register but p with 0 copies
    that register into r1, and the null report's pop adds 16 more."""
    def pops(section):
        return [(loc, decode.encode_d(14, 1, 1, loc.insn.imm + 16)) for loc in _insns(program, {section})
                if loc.insn.name == "addi" and loc.insn.rt == loc.insn.ra == 1 and loc.insn.imm > 0]
    words = pops(_main_section(program, args))
    if words:
        return words, "the body's frame popped 16 bytes too far"
    call = _call_of_callee(program, args)
    compare = next((loc for loc in _body(program, args) if loc.insn.name in ("cmpi", "cmpli")
                    and loc.insn.imm == 0 and loc.insn.ra != 3 and loc.insn.crf == 0), None)
    if call is None or compare is None or not pops(call.section):
        return None
    return [(compare, _mr_dot(1, compare.insn.ra))] + pops(call.section), \
        f"{compare.insn} also copies r{compare.insn.ra} into r1; the null report's frame popped 16 bytes too far"


def c_kept_cr(field):
    def find(program, args, line):
        found = _null_check(program, args)
        if found:
            compare, branch = found
            bi = (branch.insn.word & ~(31 << 16)) | ((4 * field + 2) << 16)
            return [(compare, compare.insn.word | (field << 23)), (branch, bi)], \
                f"the null check compares into CR{field}, and its branch reads CR{field}"
    return find


def c_argument(reg, what):
    """An argument's pointer to another argument's string: a load from the
    GOT reads another argument's word; a relocated addi loses its high half."""
    def find(program, args, line):
        call = _call_of_callee(program, args)
        if call is None:
            return None
        before = [loc for loc in _insns(program, {call.section}) if loc.offset < call.offset]
        for loc in reversed(before):
            i = loc.insn
            if reg not in i.writes_gpr():
                continue
            if i.access and i.access.kind == "load" and loc.imm16 is None:
                other = next((o.insn for o in before if o.insn.name == i.name and o.insn.ra == i.ra
                              and o.insn.imm != i.imm and o.insn.rt in (3, 4, 5, 6)), None)
                if other:
                    return [(loc, decode.encode_d(i.word >> 26, i.rt, i.ra, other.imm))], \
                        f"{what}'s pointer loaded from the word that r{other.rt} gets"
            elif i.name == "addi" and loc.imm16 is not None:
                return [(loc, decode.encode_d(14, i.rt, 0, 0))], f"{what}'s pointer's high half dropped"
            return None
    return find


def c_line(program, args, line):
    found = m_line(program, args, line)
    return ([found[:2]], found[2]) if found else None


def c_cr6(program, args, line):
    found = m_cr6_kept(program, args, line)
    return ([found[:2]], found[2]) if found else None


def c_aligned(program, args, line):
    """The null report's frame 8 bytes larger, its accesses to the caller's
    frame moved with it: r1 is 8 bytes off alignment at the call."""
    call = _call_of_callee(program, args)
    if call is None:
        return None
    report = list(_insns(program, {call.section}))
    push = next((loc for loc in report if loc.insn.name == "stwu" and loc.insn.ra == loc.insn.rt == 1), None)
    if push is None:
        return None
    size = -push.insn.imm
    words = [(push, decode.encode_d(37, 1, 1, -(size + 8)))]
    for loc in report:
        i = loc.insn
        if loc.offset > push.offset and i.access and i.ra == 1 and not i.access.indexed and i.imm >= size:
            words.append((loc, (i.word & ~0xFFFF) | ((i.imm + 8) & 0xFFFF)))
        if i.name == "addi" and i.rt == i.ra == 1 and i.imm == size:
            words.append((loc, decode.encode_d(14, 1, 1, size + 8)))
    return words, f"the null report's frame is {size + 8} bytes"


def c_p_read(program, args, line):
    """The branch to the null report goes to the body's first load of p."""
    found = _null_check(program, args)
    load = next((loc for loc in _body(program, args) if loc.insn.access and loc.insn.access.kind == "load"
                 and loc.insn.ra == 3), None)
    if not found or load is None:
        return None
    branch = found[1]
    word = (branch.insn.word & ~0xFFFC) | ((load.offset - branch.offset) & 0xFFFC)
    return [(branch, word)], f"the branch to the null report ({branch.insn}) goes to {load.insn} instead"


def c_one_call(program, args, line):
    """The branch to the null report goes to the body's first null result."""
    found = _null_check(program, args)
    null = next((loc for loc in _body(program, args) if loc.insn.name == "addi" and loc.insn.rt == 3
                 and loc.insn.ra == 0 and loc.insn.imm == 0 and loc.imm16 is None), None)
    if not found or null is None:
        return None
    branch = found[1]
    word = (branch.insn.word & ~0xFFFC) | ((null.offset - branch.offset) & 0xFFFC)
    return [(branch, word)], f"the branch to the null report ({branch.insn}) goes to {null.insn} instead"


def c_null_result(program, args, line):
    """The first li r3,0 after a call, in the call's section, gives 1."""
    calls = [loc for loc in _insns(program) if loc.insn.name == "b" and loc.insn.lk]
    for call in calls:
        after = next((loc for loc in _insns(program, {call.section}) if loc.offset > call.offset
                      and loc.insn.name == "addi" and loc.insn.rt == 3 and loc.insn.ra == 0
                      and loc.insn.imm == 0 and loc.imm16 is None), None)
        if after:
            return [(after, decode.encode_d(14, 3, 0, 1))], f"the null result after the call ({after}) is 1"


NORMAL, NULL, ALL = ("inductive", "bounded"), ("null",), ("inductive", "bounded", "null")

# name: (the claim that must be the one violated, the mutant, the methods
# that make the claim); "kept_registers" is a table of its own.
CLAIMS = {
    "result": ("the result", c_result, NORMAL),
    "address": ("the address of byte k", c_address, NORMAL),
    "nonzero": ("only after a non-zero byte", c_nonzero, NORMAL),
    "byte_load": ("a load of one byte", c_byte_load, NORMAL),
    "all_read": ("every byte up to the terminator read", c_all_read, NORMAL),
    "store": ("no store but into its own frame", c_store, ALL),
    # Only clang's bodies keep a frame: gcc's have no stack load but in the
    # null report, and its test asks the null proof alone.
    "stack_read": ("no read but the string and its own stack bytes", c_stack_read, ALL),
    "termination": ("every loop iteration loads a byte", c_termination, NORMAL),
    "return": ("the return through the link register", c_return, ALL),
    "format": ("the format", c_argument(3, "the format"), NULL),
    "qualifier": ("the qualifier", c_argument(4, "the qualifier"), NULL),
    "condition": ("the condition", c_argument(5, "the condition"), NULL),
    "file": ("the file", c_argument(6, "the file"), NULL),
    "line": ("the line", c_line, NULL),
    "cr6_clear": ("CR bit 6 clear", c_cr6, NULL),
    "r1_aligned": ("r1 16-byte aligned at the call", c_aligned, NULL),
    "p_never_read": ("p never read", c_p_read, NULL),
    "one_call": ("exactly one call", c_one_call, NULL),
    "null_result": ("a null result", c_null_result, NULL),
}
KEPT = {f"r{r}": (f"r{r} kept", c_kept_gpr(r) if r != 1 else c_kept_r1, ALL) for r in contract.KEPT_GPR}
KEPT.update({f"CR{f}": (f"CR{f} kept", c_kept_cr(f), ALL) for f in sorted({b // 4 for b in contract.KEPT_CR})})
# The bounded proof on a claim mutant: these lengths, where each mutant's
# fault shows.
CLAIM_LENGTHS = "0-3"


def write_words(path, program, words, out):
    with open(path, "rb") as f:
        raw = bytearray(f.read())
    for loc, word in words:
        at = program.sections[loc.section].offset + loc.offset
        raw[at:at + 4] = word.to_bytes(4, "big")
    with open(out, "wb") as f:
        f.write(raw)


def prove_by(method, args, path, lengths):
    """Runs one method on an object; raises run.Failed or run.Refused."""
    entry, _, callee = names(args)
    program = run.Program(path)
    if method == "inductive":
        prove.Inductive(program, entry, args.frame_stores).prove()
    elif method == "bounded":
        solver = run.Solver()
        for n in lengths:
            prove.bounded(program, entry, args.frame_stores, n, solver)
    else:
        prove.null_path(program, entry, callee, args.file.encode(), check_line(args.source), run.Solver())


def run_claim(args, path, tally):
    """Each mutant of the claim (or of each kept register) must fail the
    method with a violation of that claim alone: not another claim's, not
    another failure, not a refusal, and not a proof."""
    table = KEPT if args.claim == "kept_registers" else {args.claim: CLAIMS[args.claim]}
    program = run.Program(path)
    line = check_line(args.source)
    lengths = parse_lengths(args.lengths)
    for name, (claim, find, methods) in table.items():
        label = f"{args.claim}/{name}" if len(table) > 1 else name
        if args.method not in methods:
            tally.bad(f"claim {label}: the {args.method} proof does not make the claim {claim!r}")
            continue
        found = find(program, args, line)
        if not found:
            tally.bad(f"claim {label}: the mutant's pattern is not in {path}")
            continue
        words, what = found
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "mutant.o")
            write_words(path, program, words, out)
            where = "bounded, lengths " + args.lengths if args.method == "bounded" else args.method
            try:
                prove_by(args.method, args, out, lengths)
            except run.Failed as f:
                if f.claims == [claim]:
                    tally.ok(f"claim {label}: {what}: the {where} proof fails: {f}")
                else:
                    tally.bad(f"claim {label}: {what}: the {where} proof fails, but not by "
                              f"violating {claim!r} alone: {f}")
                continue
            except run.Refused as r:
                tally.bad(f"claim {label}: {what}: the {where} proof refuses it: {r}")
                continue
            tally.bad(f"claim {label}: {what}: the {where} proof proves it")


def parse_lengths(text):
    lo, _, hi = text.partition("-")
    return list(range(int(lo), int(hi or lo) + 1))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=("inductive", "bounded", "null", "body", "mutant", "claim", "semantics"))
    ap.add_argument("objects", nargs="+")
    ap.add_argument("--prefix", default="")
    ap.add_argument("--frame-stores", action="store_true")
    ap.add_argument("--lengths", default="0-16")
    ap.add_argument("--source")
    ap.add_argument("--file")
    ap.add_argument("--mutant", choices=sorted(MUTANTS))
    ap.add_argument("--claim", choices=sorted(CLAIMS) + ["kept_registers"])
    ap.add_argument("--method", choices=("inductive", "bounded", "null"))
    ap.add_argument("--plant")
    ap.add_argument("--seed", type=int, default=12)
    args = ap.parse_args()
    tally = Tally()
    if args.mode == "semantics":
        from ppc import unicorn_check
        return unicorn_check.main(args.objects, args.plant, args.seed)
    if args.mode == "claim":
        if not (args.claim and args.method and args.source and args.file):
            ap.error("claim takes --claim, --method, --source and --file")
        if args.lengths == ap.get_default("lengths"):
            args.lengths = CLAIM_LENGTHS
    if args.mode in ("null", "mutant", "claim") and not (args.source and args.file):
        ap.error(f"{args.mode} takes --source and --file")
    if args.mode == "mutant" and not args.mutant:
        ap.error("mutant takes --mutant")
    for path in args.objects:
        try:
            {"inductive": lambda: run_inductive(args, path, tally),
             "bounded": lambda: run_bounded(args, path, tally, parse_lengths(args.lengths)),
             "null": lambda: run_null(args, path, tally),
             "body": lambda: run_body(args, path, tally),
             "mutant": lambda: run_mutant(args, path, tally),
             "claim": lambda: run_claim(args, path, tally)}[args.mode]()
        except run.Refused as r:
            tally.bad(f"{path}: refused: {r}")
    return tally.end()


if __name__ == "__main__":
    sys.exit(main())
