#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""The proofs' own checks (tools/prove runs the proofs themselves):

    proof.py mutant    OBJECT --prefix P --source S --file F --mutant NAME
    proof.py limit     OBJECT --prefix P
    proof.py semantics OBJECT... [--plant FAULT]

A mutant is the object with a few instruction words changed, found by
their pattern (code that needs more room goes into an island appended to
its section, reached by a branch that takes an instruction's place); it
must fail a proof with a violated claim, and the test fails if the pattern
is not found. A mutant that is only refused fails its test, but the one
whose expected verdict is a refusal (REFUSED). `limit` runs a proof with a
solver limit too small to answer and requires a refusal that names it.
`semantics` compares the semantics with qemu's (Unicorn) on the objects'
words and on random words of the same forms; with --plant, a known fault is
planted in the semantics, and the comparison must find it. Every run ends
with "N passed, N failed".
"""
import argparse
import os
import struct
import sys
import tempfile

from ppc import decode, report, run
from ppc.report import Tally


def names(args):
    return args.prefix + "strrchr", args.prefix + "rindex", args.prefix + "kern_assert"


# -- mutants
def _insns(program, sections=None):
    for (section, offset), loc in sorted(program.code.items()):
        if isinstance(loc, run.Located) and (sections is None or section in sections):
            yield loc


def _main_section(program, args):
    return program.function(names(args)[0]).section


class Patch:
    """Words to change in place, and islands: code appended to a section,
    which a branch in an instruction's place reaches and which branches back."""

    def __init__(self, program):
        self.program = program
        self.words = {}  # (section, offset) -> word
        self.islands = {}  # section -> words

    def set(self, loc_or_where, word):
        where = (loc_or_where.section, loc_or_where.offset) if isinstance(loc_or_where, run.Located) \
            else loc_or_where
        self.words[where] = word

    def detour(self, loc, body):
        """loc's word becomes a branch to an island that runs body(back),
        a list of words; `back` gives the branch from the island's n-th word
        to the word after loc."""
        sec = loc.section
        start = self.program.sections[sec].size + 4 * len(self.islands.get(sec, []))
        self.set(loc, branch(start - loc.offset))
        words = body(lambda n: branch(loc.offset + 4 - (start + 4 * n)))
        self.islands.setdefault(sec, []).extend(words)

    def write(self, path, out):
        with open(path, "rb") as f:
            raw = bytearray(f.read())
        for (sec, off), word in self.words.items():
            at = self.program.sections[sec].offset + off
            raw[at:at + 4] = word.to_bytes(4, "big")
        for sec, words in self.islands.items():
            raw = _grow(raw, self.program.sections[sec], words)
        with open(out, "wb") as f:
            f.write(raw)


def _grow(raw, section, words):
    """The file with words appended to a section: the section grows, and
    what lies after it in the file moves down, by a multiple of 16 bytes so
    that every alignment holds."""
    words = words + [decode.NOP] * (-len(words) % 4)
    extra = b"".join(w.to_bytes(4, "big") for w in words)
    at = section.offset + section.size
    shoff, = struct.unpack_from(">I", raw, 0x20)
    shentsize, shnum = struct.unpack_from(">HH", raw, 0x2E)
    for i in range(shnum):
        h = shoff + i * shentsize
        offset, size = struct.unpack_from(">II", raw, h + 0x10)
        if i == section.index:
            struct.pack_into(">I", raw, h + 0x14, size + len(extra))
        elif offset >= at and i != 0:
            struct.pack_into(">I", raw, h + 0x10, offset + len(extra))
    if shoff >= at:
        struct.pack_into(">I", raw, 0x20, shoff + len(extra))
    return raw[:at] + extra + raw[at:]


def branch(disp):
    return 0x48000000 | (disp & 0x03FFFFFC)


def mfxer(rt):
    return 0x7C0102A6 | rt << 21


def clrlwi(ra, rs, n):
    return (21 << 26) | (rs << 21) | (ra << 16) | (n << 6) | (31 << 1)


def cmpwi(crf, ra, imm):
    return (11 << 26) | (crf << 23) | (ra << 16) | (imm & 0xFFFF)


def beq(crf, branch_word):
    """A beq on crf to where an island's `b` (branch_word) goes, from the same word."""
    return (16 << 26) | (12 << 21) | ((4 * crf + 2) << 16) | (branch_word & 0xFFFC)


def with_disp(insn, disp):
    return (insn.word & ~0xFFFF) | (disp & 0xFFFF)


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


def m_stack_grows(program, args, line):
    """A frame pushed, with its back chain, at each pass of the first loop,
    and r1 set back from a spare register at every return: the stack grows
    with the string, and only the proof for every length can see it."""
    loc = _first_backward_branch(program)
    head = loc and program.code.get((loc.section, loc.offset + loc.insn.disp))
    section = _main_section(program, args)
    insns = list(_insns(program, {section}))
    spare = 12
    if not (isinstance(head, run.Located) and _plain(head)) or \
            any(spare in i.insn.reads_gpr() | i.insn.writes_gpr() for i in insns):
        return None
    first = program.code[section, program.function(names(args)[0]).value]
    if not _plain(first):
        return None
    patch = Patch(program)
    patch.detour(first, lambda back: [first.insn.word, 0x7C000378 | 1 << 21 | spare << 16 | 1 << 11, back(2)])
    patch.detour(head, lambda back: [head.insn.word, decode.encode_d(37, 1, 1, -16), back(2)])
    restore = 0x7C000378 | spare << 21 | 1 << 16 | spare << 11  # mr r1,spare
    for ret in insns:
        i = ret.insn
        if i.name == "bclr" and not i.lk:
            start = program.sections[section].size + 4 * len(patch.islands.get(section, []))
            disp = start - ret.offset
            word = branch(disp) if i.bo & 0x14 == 0x14 else \
                (16 << 26) | (i.bo << 21) | (i.bi << 16) | (disp & 0xFFFC)
            patch.set(ret, word)
            patch.islands.setdefault(section, []).extend([restore, 0x4E800020])
    return patch, f"stwu r1,-16(r1) at each pass of the loop at {head}, r1 kept in r{spare} for the returns"


def m_unknown_instruction(program, args, line):
    sym = program.function(names(args)[0])
    loc = program.code[sym.section, sym.value]
    return loc, FMR, "the first instruction made a floating-point move, which the decoder does not know"


def _call(program, args):
    """The one call of kern_assert, or None."""
    calls = [loc for loc in _insns(program) if loc.target == ("external", names(args)[2])]
    return calls[0] if len(calls) == 1 else None


def _plain(loc):
    """An instruction that may move into an island: no relocation, no branch."""
    return loc is not None and loc.imm16 is None and not loc.insn.is_branch


def m_mfxer_result(program, args, line):
    """The null result taken from XER's byte count, which is 0 only if the
    caller's XER says so."""
    for loc in _insns(program, {_main_section(program, args)}):
        i = loc.insn
        if i.name == "addi" and i.rt == 3 and i.ra == 0 and i.imm == 0 and loc.imm16 is None:
            patch = Patch(program)
            patch.detour(loc, lambda back: [mfxer(3), clrlwi(3, 3, 25), back(2)])
            return patch, f"li r3,0 ({loc}) becomes mfxer r3; clrlwi r3,r3,25"


def _first_string_load(program, args):
    for loc in _insns(program, {_main_section(program, args)}):
        i = loc.insn
        if i.name == "lbz" and i.ra == 3 and i.imm == 0:
            return loc


def _xer_gated(program, args, access, what):
    loc = _first_string_load(program, args)
    if loc is None:
        return None
    patch = Patch(program)
    patch.detour(loc, lambda back: [loc.insn.word, mfxer(0), clrlwi(0, 0, 25), cmpwi(5, 0, 0),
                                    beq(5, back(4)), access, back(6)])
    return patch, f"after the first byte's load ({loc}), {what} when XER's byte count is not 0"


def m_xer_gated_read(program, args, line):
    return _xer_gated(program, args, decode.encode_d(34, 0, 3, 1), "a load of p[1], past a terminator at p[0],")


def m_xer_gated_store(program, args, line):
    return _xer_gated(program, args, decode.encode_d(38, 0, 3, 0), "a store over p[0]")


def _last_push(program, call):
    """The last stwu r1,-F(r1) before the call, in its section."""
    pushes = [loc for loc in _insns(program, {call.section})
              if loc.offset < call.offset and loc.insn.name == "stwu" and loc.insn.rt == 1 and loc.insn.ra == 1]
    return pushes[-1] if pushes else None


def _around_call(program, args):
    call = _call(program, args)
    if call is None:
        return None
    before = program.code.get((call.section, call.offset - 4))
    after = program.code.get((call.section, call.offset + 4))
    if not (isinstance(before, run.Located) and _plain(before) and isinstance(after, run.Located)
            and _plain(after)):
        return None
    return call, before, after


def m_missing_back_chain(program, args, line):
    call = _call(program, args)
    push = call and _last_push(program, call)
    if push:
        return (push, decode.encode_d(14, 1, 1, push.insn.imm),
                f"the frame before the call pushed by addi r1,r1,{push.insn.imm}, with no back chain")


def m_back_chain_overwritten(program, args, line):
    """A register saved over the back chain, at 0(r1), and restored from
    there: only the back chain at the call is wrong."""
    call = _call(program, args)
    push = call and _last_push(program, call)
    if not push:
        return None
    insns = list(_insns(program, {call.section}))
    for save in insns:
        i = save.insn
        if push.offset < save.offset < call.offset and i.name == "stw" and i.ra == 1 and i.imm > 0:
            restore = next((loc for loc in insns if loc.offset > call.offset and loc.insn.name == "lwz"
                            and loc.insn.ra == 1 and loc.insn.imm == i.imm and loc.insn.rt == i.rt), None)
            if restore:
                patch = Patch(program)
                patch.set(save, with_disp(i, 0))
                patch.set(restore, with_disp(restore.insn, 0))
                return patch, f"r{i.rt} saved at 0(r1), over the back chain, and restored from there"
    # The only save is before the push (LR, into the caller's LR save
    # word): the register, unchanged since, is saved over the back chain
    # again just before the call, and restored from there.
    found = _around_call(program, args)
    restore = found and next((loc for loc in insns if loc.offset > call.offset and loc.insn.name == "lwz"
                              and loc.insn.ra == 1), None)
    if not restore:
        return None
    r = restore.insn.rt
    save = next((loc for loc in insns if loc.offset < push.offset and loc.insn.name == "stw"
                 and loc.insn.ra == 1 and loc.insn.rt == r), None)
    if save is None or any(r in loc.insn.writes_gpr() for loc in insns if save.offset < loc.offset < call.offset):
        return None
    before = found[1]
    patch = Patch(program)
    patch.detour(before, lambda back: [before.insn.word, decode.encode_d(36, r, 1, 0), back(2)])
    patch.set(restore, with_disp(restore.insn, 0))
    return patch, f"r{r} saved again at 0(r1), over the back chain, before the call, and restored from there"


def m_call_r1_above_entry(program, args, line):
    found = _around_call(program, args)
    if found:
        call, before, after = found
        patch = Patch(program)
        patch.detour(before, lambda back: [before.insn.word, decode.encode_d(14, 1, 1, 64), back(2)])
        patch.detour(after, lambda back: [decode.encode_d(14, 1, 1, -64), after.insn.word, back(2)])
        return patch, f"r1 raised by 64 across the call of {names(args)[2]}, above the entry r1"


def m_stale_save_slot(program, args, line):
    """The frame popped before the call and pushed again after it: the
    saved registers, and LR moved to a slot of the frame, are read back
    from below the r1 that the callee had."""
    found = _around_call(program, args)
    push = found and _last_push(program, found[0])
    if not push:
        return None
    call, before, after = found
    size = -push.insn.imm
    patch = Patch(program)
    patch.detour(before, lambda back: [before.insn.word, decode.encode_d(32, 0, 1, size + 4),
                                       decode.encode_d(36, 0, 1, size - 4),
                                       decode.encode_d(14, 1, 1, size), back(4)])
    patch.detour(after, lambda back: [decode.encode_d(37, 1, 1, -size), decode.encode_d(32, 0, 1, size - 4),
                                      decode.encode_d(36, 0, 1, size + 4), after.insn.word, back(4)])
    return patch, f"the {size}-byte frame popped before the call and pushed again after it"


def m_load_below_r1(program, args, line):
    """The frame popped before the registers saved in it are restored:
    they are read from below r1."""
    call = _call(program, args)
    if call is None:
        return None
    insns = [loc for loc in _insns(program, {call.section}) if loc.offset > call.offset]
    pop = next((loc for loc in insns if loc.insn.name == "addi" and loc.insn.rt == loc.insn.ra == 1
                and loc.insn.imm > 0), None)
    if pop is None:
        return None
    run_before = []
    for loc in reversed([loc for loc in insns if loc.offset < pop.offset]):
        if not _plain(loc) or 1 in loc.insn.writes_gpr():
            break
        run_before.insert(0, loc)
    size = pop.insn.imm
    restores = [loc for loc in run_before if loc.insn.access and loc.insn.ra == 1
                and loc.insn.access.kind == "load" and not loc.insn.access.indexed]
    if not restores:
        return None
    patch = Patch(program)
    disp = {loc.offset: loc.insn.imm for loc in restores}
    what = ""
    if all(d >= size for d in disp.values()):
        # Nothing is restored from the frame itself (only LR, from the
        # caller's LR save word): LR is saved in the frame instead.
        load = restores[0]
        section = list(_insns(program, {call.section}))
        saves = [loc for loc in section if loc.offset < call.offset
                 and loc.insn.name == "stw" and loc.insn.ra == 1 and loc.insn.imm == load.insn.imm]
        r = load.insn.rt
        early = [loc for loc in section if loc.offset < call.offset and loc.insn.name == "stw"
                 and loc.insn.ra == 1 and loc.insn.rt == r]
        found = _around_call(program, args)
        if saves:
            patch.set(saves[-1], with_disp(saves[-1].insn, size - 8))
        elif early and found and not any(r in loc.insn.writes_gpr() for loc in section
                                         if early[-1].offset < loc.offset < call.offset):
            # Saved before the frame is pushed: saved in the frame again,
            # from the same register, just before the call.
            before = found[1]
            patch.detour(before, lambda back: [before.insn.word, decode.encode_d(36, r, 1, size - 8), back(2)])
        else:
            return None
        disp[load.offset] = size - 8
        what = f", LR saved at {size - 8}(r1) in the frame instead of {load.insn.imm}(r1)"
    patch.set((pop.section, run_before[0].offset), pop.insn.word)
    for loc in run_before:
        i = loc.insn
        moved = with_disp(i, disp[loc.offset] - size) if loc.offset in disp else i.word
        patch.set((loc.section, loc.offset + 4), moved)
    return patch, f"addi r1,r1,{size} ({pop}) moved before the restores that precede it" + what


FMR = 0xFC000090  # fmr f0,f0
# The mutants that the proof must refuse, by name, rather than fail.
REFUSED = {"unknown_instruction"}

MUTANTS = {
    "load_offset": m_load_offset, "compare_register": m_compare_register,
    "inverted_branch": m_inverted_branch, "result_unset": m_result_unset,
    "cr6_clear_dropped": m_cr6_kept, "line_number": m_line, "format_pointer": m_format_pointer,
    "loop_without_load": m_loop_without_load, "unknown_instruction": m_unknown_instruction,
    "mfxer_result": m_mfxer_result, "xer_gated_read": m_xer_gated_read,
    "xer_gated_store": m_xer_gated_store, "missing_back_chain": m_missing_back_chain,
    "call_r1_above_entry": m_call_r1_above_entry, "back_chain_overwritten": m_back_chain_overwritten, "stale_save_slot": m_stale_save_slot,
    "load_below_r1": m_load_below_r1, "stack_grows": m_stack_grows,
}


def run_mutant(args, path, tally):
    program = run.Program(path)
    line = report.check_line(args.source)
    found = MUTANTS[args.mutant](program, args, line)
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
        target = report.Target(out, args.prefix, args.source, args.file)
        inner = Tally(quiet=True)
        expect_refusal = args.mutant in REFUSED
        for method in ("null", "inductive", "bounded"):
            verdict = report.run_method(target, inner, method)
            text = inner.verdicts[-1][2]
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
    target = report.Target(path, args.prefix, report.default_source()[0], "", rlimit=limit)
    inner = Tally(quiet=True)
    verdict = report.run_method(target, inner, "inductive")
    text = inner.verdicts[-1][2]
    print(f"inductive proof with a limit of {limit} resource units: {verdict}: {text}")
    if verdict == "refused" and f"resource limit {limit} reached" in text:
        tally.ok(f"refused, naming the limit: {text}")
    else:
        tally.bad(f"not refused for its limit: {verdict}: {text}")


class Counts:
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


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=("mutant", "limit", "semantics"))
    ap.add_argument("objects", nargs="+")
    ap.add_argument("--prefix", default="")
    ap.add_argument("--source")
    ap.add_argument("--file")
    ap.add_argument("--mutant", choices=sorted(MUTANTS))
    ap.add_argument("--plant")
    ap.add_argument("--seed", type=int, default=12)
    args = ap.parse_args()
    if args.mode == "semantics":
        from ppc import unicorn_check
        return unicorn_check.main(args.objects, args.plant, args.seed)
    if args.mode == "mutant" and not (args.source and args.file and args.mutant):
        ap.error("mutant takes --source, --file and --mutant")
    tally = Counts()
    for path in args.objects:
        try:
            {"mutant": lambda: run_mutant(args, path, tally),
             "limit": lambda: run_limit(args, path, tally)}[args.mode]()
        except run.Refused as r:
            tally.bad(f"{path}: refused: {r}")
    return tally.end()


if __name__ == "__main__":
    sys.exit(main())
