# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Where the routine's parts lie in an object, for the mutants and the
claim cases that change its words."""
from ppc import contract as C
from ppc import run


def routine(program, prefix):
    """The routine's symbol."""
    return program.function(prefix + C.ENTRY)


def insns(program, sections=None):
    for (section, offset), loc in sorted(program.code.items()):
        if isinstance(loc, run.Located) and (sections is None or section in sections):
            yield loc


def main_section(program, args):
    return routine(program, args.prefix).section


def assert_call(program, prefix):
    """The one call of kern_assert, or None."""
    calls = [loc for loc in insns(program) if loc.target == ("external", prefix + C.CALLEE)]
    return calls[0] if len(calls) == 1 else None


def plain(loc):
    """An instruction that may move into an island: no relocation, no branch."""
    return loc is not None and loc.imm16 is None and not loc.insn.is_branch


class Shape:
    """Where the routine's parts lie: its body, the null check and its
    branch, the one call of kern_assert and the null report around it."""

    def __init__(self, program, prefix):
        self.program = program
        sym = routine(program, prefix)
        self.entry = program.code[sym.section, sym.value]
        self.body = list(insns(program, {sym.section}))
        self.call = assert_call(program, prefix)
        self.report = list(insns(program, {self.call.section})) if self.call else []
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
