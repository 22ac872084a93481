#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""The proofs' own checks (tools/prove runs the proofs themselves):

    proof.py mutant    OBJECT --prefix P --source S --file F --mutant NAME
    proof.py claim     OBJECT --prefix P --source S --file F --claim NAME --method M
                       [--lengths 0-3]
    proof.py limit     OBJECT --prefix P
    proof.py semantics OBJECT... [--plant FAULT]

A mutant is the object with a few instruction words changed, found by
their pattern (code that needs more room goes into an island appended to
its section, reached by a branch that takes an instruction's place); it
must fail a proof with a violated claim, and the test fails if the pattern
is not found. A mutant that is only refused fails its test, but the one
whose expected verdict is a refusal (REFUSED). A claim mutant (`claim`)
is the object changed so that one claim of the proof alone is broken: the
method named must fail with a violation of that claim and of no other.
`limit` runs a proof with a
solver limit too small to answer and requires a refusal that names it.
`semantics` compares the semantics with qemu's (Unicorn) on the objects'
words and on random words of the same forms; with --plant, a known fault is
planted in the semantics, and the comparison must find it. Every run ends
with "N passed, N failed".
"""
import argparse
import os
import re
import struct
import sys
import tempfile

from ppc import contract as C
from ppc import decode, report, run
from ppc.report import Tally


def _routine(program, prefix):
    """The routine's symbol."""
    return program.function(prefix + C.ENTRY)


# -- mutants
def _insns(program, sections=None):
    for (section, offset), loc in sorted(program.code.items()):
        if isinstance(loc, run.Located) and (sections is None or section in sections):
            yield loc


def _main_section(program, args):
    return _routine(program, args.prefix).section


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

    def island_start(self, sec):
        """The offset in sec of the next word appended to its island."""
        return self.program.sections[sec].size + 4 * len(self.islands.get(sec, []))

    def detour(self, loc, body):
        """loc's word becomes a branch to an island that runs body(back),
        a list of words; `back` gives the branch from the island's n-th word
        to the word after loc."""
        sec = loc.section
        start = self.island_start(sec)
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
    that every alignment holds. A function that ends at the section's end
    grows with it, so that the words are the routine's own."""
    words = words + [decode.NOP] * (-len(words) % 4)
    extra = b"".join(w.to_bytes(4, "big") for w in words)
    at = section.offset + section.size
    shoff, = struct.unpack_from(">I", raw, 0x20)
    shentsize, shnum = struct.unpack_from(">HH", raw, 0x2E)
    for i in range(shnum):
        h = shoff + i * shentsize
        offset, size = struct.unpack_from(">II", raw, h + 0x10)
        if struct.unpack_from(">I", raw, h + 4)[0] == 2:  # SHT_SYMTAB
            for o in range(offset, offset + size, 16):
                value, sym_size, info, _, shndx = struct.unpack_from(">IIBBH", raw, o + 4)
                if shndx == section.index and info & 15 == 2 and value + sym_size == section.size:
                    struct.pack_into(">I", raw, o + 8, sym_size + len(extra))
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


MR = 0x7C000378  # or rA,rS,rS (mr): rS in bits 6-10 and 16-20, rA in 11-15
BLR, BCTR, MTLR = 0x4E800020, 0x4E800420, 0x7C0803A6


def _mr(dest, src):
    return MR | (src << 21) | (dest << 16) | (src << 11)


def _with_imm(word, imm):
    """The word with its 16-bit immediate (or displacement) replaced."""
    return (word & ~0xFFFF) | (imm & 0xFFFF)


def m_compare_register(program, args):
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


def m_inverted_branch(program, args):
    loc = _first_backward_branch(program)
    if loc:
        return loc, loc.insn.word ^ (0x08 << 21), "the first backward conditional branch inverted"


def m_result_unset(program, args):
    section = _main_section(program, args)
    for loc in _insns(program, {section}):
        i = loc.insn
        computed = not i.access and not (i.name == "addi" and i.ra == 0)
        if computed and 3 in i.writes_gpr() and 3 not in i.reads_gpr():
            return loc, decode.NOP, f"the first computation of r3 ({i}) dropped"


def m_loop_without_load(program, args):
    loc = _first_backward_branch(program)
    if loc:
        return loc, loc.insn.word & ~0xFFFC, "the first backward conditional branch made a loop on itself"


def m_stack_grows(program, args):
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
    first = program.code[section, _routine(program, args.prefix).value]
    if not _plain(first):
        return None
    patch = Patch(program)
    patch.detour(first, lambda back: [first.insn.word, _mr(spare, 1), back(2)])
    patch.detour(head, lambda back: [head.insn.word, decode.encode_d(37, 1, 1, -16), back(2)])
    for ret in insns:
        i = ret.insn
        if i.name == "bclr" and not i.lk:
            disp = patch.island_start(section) - ret.offset
            word = branch(disp) if i.bo & 0x14 == 0x14 else \
                (16 << 26) | (i.bo << 21) | (i.bi << 16) | (disp & 0xFFFC)
            patch.set(ret, word)
            patch.islands.setdefault(section, []).extend([_mr(1, spare), BLR])
    return patch, f"stwu r1,-16(r1) at each pass of the loop at {head}, r1 kept in r{spare} for the returns"


def m_unknown_instruction(program, args):
    sym = _routine(program, args.prefix)
    loc = program.code[sym.section, sym.value]
    return loc, FMR, "the first instruction made a floating-point move, which the decoder does not know"


def _call(program, prefix):
    """The one call of kern_assert, or None."""
    calls = [loc for loc in _insns(program) if loc.target == ("external", prefix + C.CALLEE)]
    return calls[0] if len(calls) == 1 else None


def _plain(loc):
    """An instruction that may move into an island: no relocation, no branch."""
    return loc is not None and loc.imm16 is None and not loc.insn.is_branch


def m_mfxer_result(program, args):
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


def m_xer_gated_read(program, args):
    return _xer_gated(program, args, decode.encode_d(34, 0, 3, 1), "a load of p[1], past a terminator at p[0],")


def m_xer_gated_store(program, args):
    return _xer_gated(program, args, decode.encode_d(38, 0, 3, 0), "a store over p[0]")


def _last_push(program, call):
    """The last stwu r1,-F(r1) before the call, in its section."""
    pushes = [loc for loc in _insns(program, {call.section})
              if loc.offset < call.offset and loc.insn.name == "stwu" and loc.insn.rt == 1 and loc.insn.ra == 1]
    return pushes[-1] if pushes else None


def _around_call(program, args):
    call = _call(program, args.prefix)
    if call is None:
        return None
    before = program.code.get((call.section, call.offset - 4))
    after = program.code.get((call.section, call.offset + 4))
    if not (isinstance(before, run.Located) and _plain(before) and isinstance(after, run.Located)
            and _plain(after)):
        return None
    return call, before, after


def m_missing_back_chain(program, args):
    call = _call(program, args.prefix)
    push = call and _last_push(program, call)
    if push:
        return (push, decode.encode_d(14, 1, 1, push.insn.imm),
                f"the frame before the call pushed by addi r1,r1,{push.insn.imm}, with no back chain")


def m_back_chain_overwritten(program, args):
    """A register saved over the back chain, at 0(r1), and restored from
    there: only the back chain at the call is wrong."""
    call = _call(program, args.prefix)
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
                patch.set(save, _with_imm(i.word, 0))
                patch.set(restore, _with_imm(restore.insn.word, 0))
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
    patch.set(restore, _with_imm(restore.insn.word, 0))
    return patch, f"r{r} saved again at 0(r1), over the back chain, before the call, and restored from there"


def m_call_r1_above_entry(program, args):
    found = _around_call(program, args)
    if found:
        call, before, after = found
        patch = Patch(program)
        patch.detour(before, lambda back: [before.insn.word, decode.encode_d(14, 1, 1, 64), back(2)])
        patch.detour(after, lambda back: [decode.encode_d(14, 1, 1, -64), after.insn.word, back(2)])
        return patch, f"r1 raised by 64 across the call of {args.prefix + C.CALLEE}, above the entry r1"


def m_stale_save_slot(program, args):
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


def m_load_below_r1(program, args):
    """The frame popped before the registers saved in it are restored:
    they are read from below r1."""
    call = _call(program, args.prefix)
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
            patch.set(saves[-1], _with_imm(saves[-1].insn.word, size - 8))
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
        moved = _with_imm(i.word, disp[loc.offset] - size) if loc.offset in disp else i.word
        patch.set((loc.section, loc.offset + 4), moved)
    return patch, f"addi r1,r1,{size} ({pop}) moved before the restores that precede it" + what


FMR = 0xFC000090  # fmr f0,f0
# The mutants that the proof must refuse, by name, rather than fail.
REFUSED = {"unknown_instruction"}

def run_mutant(args, path, tally):
    program = run.Program(path)
    found = MUTANTS[args.mutant](program, args)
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
        expect_refusal = args.mutant in REFUSED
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


# -- claim mutants: for each claim of the proof, an object that only that
# claim rejects, in each method that makes it. A finder returns the words
# to change and the code to append (a ClaimPatch) and what it plants, or
# None when its pattern is not in the object (the test then fails).
def _mr_dot(dest, src):
    """mr. (or. rA,rS,rS): a copy that also sets CR0 from it."""
    return _mr(dest, src) | 1


def _with_disp(word, disp):
    return (word & ~0xFFFC) | (disp & 0xFFFC)


class ClaimPatch(Patch):
    """A Patch whose changes chain, and whose island runs words before one
    instruction."""

    def set(self, loc, word):
        super().set(loc, word)
        return self

    def before(self, loc, words):
        """loc runs `words`, then its own word, then goes on."""
        self.detour(loc, lambda back: words + [loc.insn.word, back(len(words) + 1)])
        return self


class Shape:
    """Where the routine's parts lie: its body, the null check and its
    branch, the one call of kern_assert and the null report around it."""

    def __init__(self, program, prefix):
        self.program = program
        sym = _routine(program, prefix)
        self.entry = program.code[sym.section, sym.value]
        self.body = list(_insns(program, {sym.section}))
        self.call = _call(program, prefix)
        self.report = list(_insns(program, {self.call.section})) if self.call else []
        self.check = self.branch = None
        for n, loc in enumerate(self.body):
            i = loc.insn
            if i.name in ("cmpi", "cmpli") and i.ra == 3 and i.imm == 0 and i.crf == 0:
                self.check = loc
                self.branch = next((b for b in self.body[n + 1:]
                                    if b.insn.name == "bc" and b.insn.bi == 2), None)
                break

    def first(self, locs, test):
        return next((loc for loc in locs if test(loc.insn)), None)

    def pushes(self, locs):
        return [loc for loc in locs if loc.insn.name == "stwu" and loc.insn.rt == loc.insn.ra == 1]

    def pops(self, locs):
        return [loc for loc in locs if loc.insn.name == "addi" and loc.insn.rt == loc.insn.ra == 1
                and loc.insn.imm > 0]

    def framed(self):
        """The code that keeps a frame: the body if it does, else the null report."""
        return self.body if self.pushes(self.body) else self.report


def _resized(patch, shape, locs, delta):
    """The frame of locs `delta` bytes larger: its push, its pop and its
    accesses to the caller's frame moved with it."""
    pushes, pops = shape.pushes(locs), shape.pops(locs)
    if len(pushes) != 1 or len(pops) != 1:
        return None
    push, size = pushes[0], -pushes[0].insn.imm
    patch.set(push, _with_imm(push.insn.word, -(size + delta)))
    patch.set(pops[0], _with_imm(pops[0].insn.word, size + delta))
    for loc in locs:
        i = loc.insn
        if loc.offset > push.offset and loc.offset < pops[0].offset and i.access and i.ra == 1 \
                and not i.access.indexed and not i.access.update and i.imm >= size:
            patch.set(loc, _with_imm(i.word, i.imm + delta))
    return patch


def c_result(p, s):
    # The result taken back from a pointer held elsewhere, else from r3.
    loc = s.first(s.body, lambda i: i.name == "addi" and i.rt == 3 and i.ra not in (0, 3) and i.imm < 0) \
        or s.first(s.body, lambda i: i.name == "addi" and i.rt == i.ra == 3 and i.imm < 0)
    if loc:
        return p.set(loc, _with_imm(loc.insn.word, loc.insn.imm - 1)), \
            f"{loc} subtracts one more"


def c_address(p, s):
    loc = s.first(s.body, lambda i: i.name == "lbzu" and i.imm == 1)
    if loc:
        return p.set(loc, _with_imm(loc.insn.word, 2)), f"{loc} reads at offset 2"


def _zero_exit(s):
    """The search for 0's test of the first byte: a branch on a compare of
    a byte (not p) with 0 that leaves at 0 and otherwise loads the next byte."""
    for a, b, c in zip(s.body, s.body[1:], s.body[2:]):
        if a.insn.name in ("cmpi", "cmpli") and a.insn.imm == 0 and a.insn.ra != 3 \
                and b.insn.name in ("bc", "bclr") and b.insn.bi == 2 and b.insn.bo & 0x08 \
                and c.insn.name == "lbzu":
            return b, c
    return None


def c_nonzero(p, s):
    found = _zero_exit(s)
    if found:
        return p.set(found[0], decode.NOP), f"the branch out at the terminator ({found[0]}) dropped"


def c_byte_load(p, s):
    loc = s.first(s.body, lambda i: i.name in ("lbz", "lbzu"))
    if loc:
        return p.set(loc, loc.insn.word + (6 << 26)), f"{loc} loads a halfword (lhz)"


def c_all_read(p, s):
    """The search for 0 returns null after a first byte that is not 0: the
    right result whenever it returns, without the bytes after the first."""
    found = _zero_exit(s)
    if not found:
        return None
    leave, load = found
    after = s.program.code[load.section, load.offset + 4]
    p.set(load, decode.encode_d(14, 3, 0, 0))
    p.set(after, BLR if leave.insn.name == "bclr" else
          branch(s.program.direct_target(leave)[1] - after.offset))
    return p, "the search for 0 returns null after the first byte when it is not 0"


def c_store(p, s):
    """The first byte load stores, and the null report keeps its first save
    into its frame 64 bytes higher, in the caller's frame (its reload too)."""
    load = s.first(s.body, lambda i: i.name in ("lbz", "lbzu"))
    pushes = s.pushes(s.report)
    if load is None or not pushes:
        return None
    save = s.first([l for l in s.report if l.offset > pushes[0].offset],
                   lambda i: i.name == "stw" and i.ra == 1)
    if save is None:
        return None
    p.set(load, load.insn.word + (4 << 26))  # stb, stbu
    v = save.insn
    for loc in s.report:
        if loc.insn.name in ("stw", "lwz") and (loc.insn.rt, loc.insn.ra, loc.insn.imm) == (v.rt, 1, v.imm):
            p.set(loc, _with_imm(loc.insn.word, v.imm + 64))
    return p, f"{load} stores; the null report keeps r{v.rt} 64 bytes higher"


def c_stack_read(p, s):
    loc = s.first(s.framed(), lambda i: i.name == "lwz" and i.ra == 1)
    if loc:
        return p.set(loc, _with_imm(loc.insn.word, loc.insn.imm + 4)), \
            f"{loc} reads 4 bytes higher, where nothing stored"


def c_termination(p, s):
    """The first backward conditional branch right after the compare that it
    reads goes back to that compare: a loop that loads nothing, endless once
    entered, and changes nothing else."""
    for c, b in zip(s.body, s.body[1:]):
        if b.insn.name == "bc" and not b.insn.bo & 0x10 and b.insn.disp < 0 \
                and c.insn.name in ("cmp", "cmpl", "cmpi", "cmpli") and c.insn.crf == b.insn.bi // 4:
            return p.set(b, _with_disp(b.insn.word, -4)), f"{b} goes back to its compare ({c.insn})"


def c_return(p, s):
    """Each mtlr takes r4, and a blr with no mtlr before it since the last
    branch becomes a bctr: every return goes elsewhere than the caller's LR."""
    for sec in sorted({loc.section for loc in _insns(s.program)}):
        seen_mtlr = False
        for loc in _insns(s.program, {sec}):
            if loc.insn.word & ~(31 << 21) == MTLR:
                p.set(loc, MTLR | (4 << 21))
                seen_mtlr = True
            elif loc.insn.word == BLR and not seen_mtlr:
                p.set(loc, BCTR)
            elif loc.insn.name in ("b", "bc", "bclr", "bcctr"):
                seen_mtlr = False
    return (p, "every return to r4 or CTR") if p.words else None


def c_back_chain(p, s):
    pushes = s.pushes(s.framed())
    if pushes:
        i = pushes[0].insn
        return p.set(pushes[0], decode.encode_d(14, 1, 1, i.imm)), \
            f"{pushes[0]} moves r1 without storing the back chain"


def c_chain_at_call(p, s):
    """The null report's frame pushed in two, its top 4 bytes a frame of
    their own: at the call, the callee's LR save word is the back chain
    word of the frame above, which the callee overwrites."""
    pushes = s.pushes(s.report)
    if not pushes or not _plain(pushes[0]) or -pushes[0].insn.imm <= 8:
        return None
    size = -pushes[0].insn.imm
    p.detour(pushes[0], lambda back: [decode.encode_d(37, 1, 1, 4 - size), decode.encode_d(37, 1, 1, -4), back(2)])
    return p, f"the null report's {size}-byte frame pushed as a frame of 4 bytes below one of {size - 4}"


def _lr_save(s):
    """The first save of LR into the caller's LR save word on the null path
    (the body's, else the null report's) and its reload, or None."""
    for locs in (s.body, s.report):
        mflr = s.first(locs, lambda i: i.name == "mfspr" and i.spr == SPR_LR)
        if mflr is None:
            continue
        r = mflr.insn.rt
        save = s.first([l for l in locs if l.offset > mflr.offset],
                       lambda i: i.name == "stw" and i.rt == r and i.ra == 1)
        reload = save and s.first([l for l in locs if l.offset > save.offset],
                                  lambda i: i.name == "lwz" and i.rt == r and i.ra == 1)
        return (save, reload) if reload else None
    return None


def c_lr_save(delta):
    """The first save of LR into the caller's LR save word, and its reload,
    `delta` bytes off: onto the caller's back chain word, or the word above
    the LR save word."""
    def find(p, s):
        found = _lr_save(s)
        if found is None:
            return None
        save, reload = found
        for loc in (save, reload):
            p.set(loc, _with_imm(loc.insn.word, loc.insn.imm + delta))
        return p, f"LR saved {delta:+d} bytes off the caller's LR save word ({save}), and reloaded from there"
    return find


def c_lr_save_store(p, s):
    """r3 (p, or the line) stored into the caller's LR save word just before
    LR is saved there: the word holds the entry LR again by the call, but a
    backtrace in between reads r3 as the routine's return address."""
    found = _lr_save(s)
    if found and _plain(found[0]):
        save = found[0]
        return p.before(save, [(save.insn.word & ~(31 << 21)) | (3 << 21)]), \
            f"r3 stored where LR is saved ({save}) just before LR"


def c_lr_unsaved(p, s):
    """LR's save into the caller's LR save word dropped: at the call, a
    backtrace reads whatever the caller's last callee left there."""
    found = _lr_save(s)
    if found:
        return p.set(found[0], decode.NOP), f"LR's save ({found[0]}) dropped"


def c_store_below_r1(p, s):
    """After the call, the null report stores r31 at -4(r1), below r1 but in
    reach of its frame."""
    after = s.call and s.program.code.get((s.call.section, s.call.offset + 4))
    if isinstance(after, run.Located) and _plain(after):
        return p.before(after, [decode.encode_d(36, 31, 1, -4)]), \
            "the null report stores r31 at -4(r1) after the call"


def c_r1_above(p, s):
    pops = s.pops(s.framed())
    if pops:
        return p.set(pops[0], _with_imm(pops[0].insn.word, 2 * pops[0].insn.imm)), \
            f"{pops[0]} pops twice its frame"


def c_constant_stack(p, s):
    if _resized(p, s, s.framed(), 8192):
        return p, "the frame 8192 bytes larger, beyond the deepest that the proof takes"


def c_kept_gpr(reg):
    def find(p, s):
        if s.check:
            return p.set(s.check, _mr_dot(reg, 3)), f"the null check ({s.check.insn}) also copies p into r{reg}"
    return find


def c_scratch(reg):
    """`reg` used as scratch at the entry, and restored at once from r0
    (free there in both compilers' code): its value at the return is right."""
    def find(p, s):
        return p.before(s.entry, [_mr(0, reg), decode.encode_d(14, reg, 0, 0), _mr(reg, 0)]), \
            f"r{reg} set to 0 at the entry and restored from r0"
    return find


def c_kept_r1(p, s):
    """LR saved into the caller's LR save word, from r0 (free there in both
    compilers' code), as a frame's owner saves it, so that the backtrace
    from a call holds, and a 16-byte frame pushed."""
    return p.before(s.entry, [_spr(339, 0, SPR_LR), decode.encode_d(36, 0, 1, 4),
                              decode.encode_d(37, 1, 1, -16)]), \
        "LR saved at 4(r1) and a 16-byte frame pushed at the entry, never popped"


def c_kept_cr(field):
    def find(p, s):
        if s.check and s.branch:
            p.set(s.check, s.check.insn.word | (field << 23))
            p.set(s.branch, (s.branch.insn.word & ~(31 << 16)) | ((4 * field + 2) << 16))
            return p, f"the null check compares into CR{field}, and its branch reads CR{field}"
    return find


def c_argument(reg):
    """The argument's pointer to another argument's string: a load from the
    GOT reads another argument's word; a relocated addi loses its high half."""
    def find(p, s):
        if s.call is None:
            return None
        before = [loc for loc in s.report if loc.offset < s.call.offset]
        for loc in reversed(before):
            i = loc.insn
            if reg not in i.writes_gpr():
                continue
            if i.access and i.access.kind == "load" and loc.imm16 is None:
                other = next((o.insn for o in before if o.insn.name == i.name and o.insn.ra == i.ra
                              and o.insn.imm != i.imm and o.insn.rt in (3, 4, 5, 6)), None)
                if other:
                    return p.set(loc, _with_imm(i.word, other.imm)), f"r{reg} loaded from r{other.rt}'s word"
            elif i.name == "addi" and loc.imm16 is not None:
                return p.set(loc, decode.encode_d(14, i.rt, 0, 0)), f"r{reg}'s high half dropped"
            return None
    return find


def _line_setter(s):
    """The li that sets the line: into r7 in the null report before its
    call, or into r3 in the body, where the body branches to the report
    with the line as its argument."""
    ahead = [l for l in s.report if s.call and l.offset < s.call.offset]
    loc = next((l for l in reversed(ahead)
                if l.insn.name == "addi" and l.insn.ra == 0 and l.insn.rt == 7), None)
    return loc or s.first(s.body, lambda i: i.name == "addi" and i.ra == 0 and i.rt == 3
                          and i.imm != 0)


def c_line(p, s):
    loc = _line_setter(s)
    if loc and loc.imm16 is None:
        return p.set(loc, _with_imm(loc.insn.word, loc.insn.imm + 1)), f"{loc} loads one more"


def c_cr6(p, s):
    loc = s.first(s.report, lambda i: i.name == "crxor" and i.rt == i.ra == i.rb == 6)
    if loc:
        return p.set(loc, decode.NOP), "the crclr 6 before the call dropped"


def c_aligned(p, s):
    if _resized(p, s, s.report, 8):
        return p, "the null report's frame 8 bytes larger: r1 8 bytes off alignment at the call"


def c_p_read(p, s):
    """The null path loads the byte at p into r0, which it sets next: where
    the body passes the line in r3, before that; else first in the report."""
    line = _line_setter(s)
    if line and s.call and line.section != s.call.section:
        return p.before(line, [decode.encode_d(34, 0, 3, 0)]), \
            f"the null path loads the byte at p (lbz r0,0(r3)) before {line}"
    if s.report:
        return p.before(s.report[0], [decode.encode_d(34, 0, 3, 0)]), \
            "the null report loads the byte at p (lbz r0,0(r3)) first"


def c_other_read(p, s):
    """The null report first loads the word at address 64 into r0, which
    it sets next: memory that is neither its data nor its frame, nor p."""
    if s.report:
        return p.before(s.report[0], [decode.encode_d(32, 0, 0, 64)]), \
            "the null report loads the word at address 64 (lwz r0,64(0)) first"


def c_one_call(p, s):
    null = s.first(s.body, lambda i: i.name == "addi" and i.rt == 3 and i.ra == 0 and i.imm == 0)
    if s.branch and null:
        return p.set(s.branch, _with_disp(s.branch.insn.word, null.offset - s.branch.offset)), \
            f"the branch to the null report ({s.branch}) goes to the body's null result"


def _null_result(s):
    """The li r3,0 after the first call, or None."""
    for call in (l for l in _insns(s.program) if l.insn.name == "b" and l.insn.lk):
        loc = s.first([l for l in _insns(s.program, {call.section}) if l.offset > call.offset],
                      lambda i: i.name == "addi" and i.rt == 3 and i.ra == 0 and i.imm == 0)
        if loc and loc.imm16 is None:
            return loc
    return None


def c_null_result(p, s):
    loc = _null_result(s)
    if loc:
        return p.set(loc, _with_imm(loc.insn.word, 1)), f"the null result after the call ({loc}) is 1"


SPR_LR, SPR_CTR, SPR_XER = 8, 9, 1


def _spr(op, reg, spr):
    """mfspr (op 339) or mtspr (467) of reg."""
    return (31 << 26) | (reg << 21) | ((spr & 31) << 16) | ((spr >> 5) << 11) | (op << 1)


def _subf(rd, ra, rb):
    return (31 << 26) | (rd << 21) | (ra << 16) | (rb << 11) | (40 << 1)


def _rlwinm(ra, rs, sh, mb, me):
    return (21 << 26) | (rs << 21) | (ra << 16) | (sh << 11) | (mb << 6) | (me << 1)


def _crclr(bit):
    return (19 << 26) | (bit << 21) | (bit << 16) | (bit << 11) | (193 << 1)


MFCR_R12, BCL_NEXT = (31 << 26) | (12 << 21) | (19 << 1), 0x429F0005


def c_volatile(what):
    """The null report relies on `what` keeping its value across the call
    of kern_assert: what is not an argument is set just before the call;
    just after it, r12 becomes 0 if `what` kept its value, and the null
    result is r12 (r11 and r12 are free there in both compilers' code)."""
    def find(p, s):
        loc = _null_result(s)
        before = s.call and s.program.code.get((s.call.section, s.call.offset - 4))
        after = s.call and s.program.code.get((s.call.section, s.call.offset + 4))
        if not (loc and all(isinstance(x, run.Located) and _plain(x) for x in (before, after))):
            return None
        ahead = [l for l in s.report if l.offset < s.call.offset]
        setter = _line_setter(s)
        if setter is None:
            return None
        line = setter.insn.imm
        setup = []
        if what[0] == "r":
            r = int(what[1:])
            if r in (3, 4, 5, 6, 7):
                # An argument: its setting again, into r11, is what it held.
                writer = next((l for l in reversed(ahead) if r in l.insn.writes_gpr()), None)
                if r == 7:  # the line, a constant wherever it is set
                    use = [decode.encode_d(14, 11, 0, line), _subf(12, 11, r)]
                elif not _plain(writer) or writer.insn.rt != r or 1 in writer.insn.reads_gpr():
                    return None
                else:
                    use = [(writer.insn.word & ~(31 << 21)) | (11 << 21), _subf(12, 11, r)]
            else:
                setup, use = [decode.encode_d(14, r, 0, 0)], [_mr(12, r)]
        elif what.startswith("CR"):
            bit = 4 * int(what[2:])
            setup, use = [_crclr(bit)], [MFCR_R12, _rlwinm(12, 12, bit + 1, 31, 31)]
        elif what.startswith("XER"):
            setup = [_spr(467, 7, SPR_XER)]  # XER from the line: SO, OV, CA clear
            field = {"XER.SO": [_rlwinm(12, 12, 1, 31, 31)], "XER.OV": [_rlwinm(12, 12, 2, 31, 31)],
                     "XER.CA": [_rlwinm(12, 12, 3, 31, 31)],
                     "XER.count": [clrlwi(12, 12, 25), decode.encode_d(14, 12, 12, -(line & 0x7F))]}[what]
            use = [_spr(339, 12, SPR_XER)] + field
        elif what == "CTR":
            setup = [_spr(467, 7, SPR_CTR)]
            use = [_spr(339, 12, SPR_CTR), decode.encode_d(14, 12, 12, -line)]
        else:
            use = None
        if setup:
            p.before(before, setup)
        if use is None:
            # LR as the call left it, the address after the call: against
            # the address that a bcl in the island gives.
            start = p.island_start(s.call.section)
            use = [_spr(339, 12, SPR_LR), BCL_NEXT, _spr(339, 11, SPR_LR), _subf(12, 12, 11),
                   decode.encode_d(14, 12, 12, -(start + 8 - (s.call.offset + 4)))]
        p.before(after, use)
        p.set(loc, _mr(3, 12))
        return p, f"the null result is 0 only if {what} keeps its value across the call"
    return find




# name: (a pattern that each claim named by the failure must match, the
# mutant). The tests say which methods must reject each
# (tests/CMakeLists.txt); kept_registers, reserved_registers and
# volatile_registers are tables of their own.
CLAIMS = {
    "result": ("the result", c_result),
    "address": ("the address of byte k", c_address),
    "nonzero": ("only after a non-zero byte", c_nonzero),
    "byte_load": ("byte loads only", c_byte_load),
    "all_read": ("every byte up to the terminator read", c_all_read),
    "store": ("stores only into its own frame", c_store),
    "stack_read": ("reads only the stack bytes that it stored", c_stack_read),
    "termination": ("termination", c_termination),
    "return": ("the return to the caller", c_return),
    "back_chain": ("the back chain", c_back_chain),
    "r1_above_entry": ("r1 never above its entry value", c_r1_above),
    "constant_stack": ("constant stack use", c_constant_stack),
    "back_chain_at_call": ("the back chain at the call", c_chain_at_call),
    "lr_save_low": ("stores only into its own frame", c_lr_save(-4)),
    "lr_save_high": ("stores only into its own frame", c_lr_save(4)),
    "store_below_r1": ("stores only into its own frame", c_store_below_r1),
    "format": ("the format in r3", c_argument(3)),
    "qualifier": ("the qualifier in r4", c_argument(4)),
    "condition": ("the condition in r5", c_argument(5)),
    "file": ("the file in r6", c_argument(6)),
    "line": (r"the line \d+", c_line),
    "cr6_clear": ("CR bit 6 clear", c_cr6),
    "r1_aligned": ("r1 16-byte aligned at the call", c_aligned),
    "p_never_read": ("p never read", c_p_read),
    "own_data_only": ("reads only its own frame and data", c_other_read),
    "one_call": (r"one call of \S+", c_one_call),
    "null_result": ("a null result", c_null_result),
    "lr_save_store": ("only the entry LR in the caller's LR save word", c_lr_save_store),
    "return_addresses": ("return addresses in the LR save words at the call", c_lr_unsaved),
}
# The registers that the ABI has a routine keep, written here rather than
# taken from the contract, so that a register dropped from the contract's
# list still has its mutant.
ABI_KEPT_GPR = [1, 2] + list(range(13, 32))
ABI_KEPT_CR_FIELDS = [2, 3, 4]
# Of them, those that no instruction may change (the thread pointer, the
# small-data anchor): a mutant that changes one fails at that instruction,
# before any return, and so does one that restores it.
ABI_RESERVED_GPR = [2, 13]
KEPT = {f"r{r}": (f"r{r} {'never changed' if r in ABI_RESERVED_GPR else 'kept'}",
                  c_kept_gpr(r) if r != 1 else c_kept_r1) for r in ABI_KEPT_GPR}
RESERVED = {f"r{r}": (f"r{r} never changed", c_scratch(r)) for r in ABI_RESERVED_GPR}
for _f in ABI_KEPT_CR_FIELDS:
    # A field's claim is its bits': a compare into it changes one or more.
    KEPT[f"CR{_f}"] = ("CR bit (" + "|".join(str(b) for b in range(4 * _f, 4 * _f + 4)) + ") kept",
                       c_kept_cr(_f))
# What the callee may change, each relied upon by a mutant of its own: the
# ABI's volatile registers and fields, here rather than from the contract.
ABI_VOLATILE = [f"r{r}" for r in [0] + list(range(3, 13))] + [f"CR{f}" for f in (0, 1, 5, 6, 7)] + \
    ["XER.SO", "XER.OV", "XER.CA", "XER.count", "CTR", "LR"]
VOLATILE = {name: ("a null result", c_volatile(name)) for name in ABI_VOLATILE}
# The bounded proof on claim mutants: these lengths, where each shows.
CLAIM_LENGTHS = "0-3"


def _from_claim(find):
    """A claim mutant's finder as a mutant's: the same words changed."""
    return lambda program, args: find(ClaimPatch(program), Shape(program, args.prefix))


# The mutants by name, here below the claim mutants' finders, four of
# which they share.
MUTANTS = {
    "load_offset": _from_claim(c_address), "compare_register": m_compare_register,
    "inverted_branch": m_inverted_branch, "result_unset": m_result_unset,
    "cr6_clear_dropped": _from_claim(c_cr6), "line_number": _from_claim(c_line),
    "format_pointer": _from_claim(c_argument(3)),
    "loop_without_load": m_loop_without_load, "unknown_instruction": m_unknown_instruction,
    "mfxer_result": m_mfxer_result, "xer_gated_read": m_xer_gated_read,
    "xer_gated_store": m_xer_gated_store, "missing_back_chain": m_missing_back_chain,
    "call_r1_above_entry": m_call_r1_above_entry, "back_chain_overwritten": m_back_chain_overwritten, "stale_save_slot": m_stale_save_slot,
    "load_below_r1": m_load_below_r1, "stack_grows": m_stack_grows,
}


def claims_named(text):
    """The claims that a failure's text names after "violated: "."""
    m = re.search(r"violated: (.*?)(?::| \(|$)", text)
    return [c.strip() for c in m.group(1).split(",")] if m else []


def run_claim(args, path, tally):
    """Each mutant of the claim (or of each kept register) must fail the
    method with a violation of that claim alone: not another claim, not
    another failure, not a refusal, and not a proof."""
    tables = {"kept_registers": KEPT, "volatile_registers": VOLATILE, "reserved_registers": RESERVED}
    table = tables.get(args.claim) or {args.claim: CLAIMS[args.claim]}
    program = run.Program(path)
    shape = Shape(program, args.prefix)
    lengths = report.parse_lengths(args.lengths)
    for name, (claim, find) in table.items():
        label = f"{args.claim} {name}" if len(table) > 1 else name
        found = find(ClaimPatch(program), shape)
        if not found:
            tally.bad(f"claim {label}: the mutant's pattern is not in {path}")
            continue
        patch, what = found
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "mutant.o")
            patch.write(path, out)
            target = report.Target(out, args.prefix, args.source, args.file, ld=args.ld)
            inner = report.Tally(quiet=True)
            verdict, text = report.run_method(target, inner, args.method, lengths)
            where = f"bounded, lengths {args.lengths}" if args.method == "bounded" else args.method
            named = claims_named(text) if verdict == "failed" else []
            if named and all(re.fullmatch(claim, n) for n in named):
                tally.ok(f"claim {label}: {what}: {where}: {text}")
            else:
                tally.bad(f"claim {label}: {what}: {where}, expected a violation of {claim!r} "
                          f"alone: {verdict}: {text}")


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
    ap.add_argument("mode", choices=("mutant", "claim", "limit", "semantics"))
    ap.add_argument("objects", nargs="+")
    ap.add_argument("--prefix", default="")
    ap.add_argument("--source")
    ap.add_argument("--file")
    ap.add_argument("--mutant", choices=sorted(MUTANTS))
    ap.add_argument("--claim", choices=sorted(CLAIMS) + ["kept_registers", "volatile_registers",
                                                         "reserved_registers"])
    ap.add_argument("--method", choices=("inductive", "bounded", "null"))
    ap.add_argument("--lengths", default=CLAIM_LENGTHS)
    ap.add_argument("--plant")
    ap.add_argument("--ld", help="the target's linker (default: the one on the PATH)")
    ap.add_argument("--seed", type=int, default=12)
    args = ap.parse_args()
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
             "claim": lambda: run_claim(args, path, tally),
             "limit": lambda: run_limit(args, path, tally)}[args.mode]()
        except run.Refused as r:
            tally.bad(f"{path}: refused: {r}")
    return tally.end()


if __name__ == "__main__":
    sys.exit(main())
