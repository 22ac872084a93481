# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 4, the control-flow graph of an image's code, statically: where
each instruction may go (its direct branches' targets, its fall-through,
a call's return), the code sections that a function reaches, and the loop
heads that every cycle passes. Returns and indirect branches have no
static successor: a run follows them where they go (run.explore)."""
from ppc.decode import Unknown
from ppc.image import Located, Refused, not_modelled


class ControlFlow:
    """The control flow of one Image's code (image.code)."""

    def __init__(self, image):
        self.image = image
        self.code = image.code

    def at(self, section, offset):
        return self.image.at(section, offset)

    def code_sections(self, start):
        """The code sections that a function at `start` can reach by its
        direct branches, its own first."""
        out, todo = [], [start[0]]
        while todo:
            name = todo.pop()
            if name in out:
                continue
            out.append(name)
            for (sec, _), loc in sorted(self.code.items()):
                if sec == name and isinstance(loc, Located) and loc.target and loc.target[0] == "code":
                    todo.append(loc.target[1])
        return out

    def refuse_unknown(self, start):
        """Refuses, before any run, a word of the function's code sections
        that the decoder does not know, reached or not."""
        for name in self.code_sections(start):
            for (sec, off), loc in sorted(self.code.items()):
                if sec == name and isinstance(loc, Unknown):
                    raise Refused(not_modelled(sec, off, loc))

    def direct_target(self, loc):
        """Where a b or bc goes when taken: a code location, or None for
        one out of the object (a relocated call)."""
        if loc.target:
            return loc.target[1:] if loc.target[0] == "code" else None
        if loc.insn.aa:
            raise Refused(f"{loc}: an absolute branch")
        return loc.section, loc.offset + loc.insn.disp

    def successors(self, loc):
        """Where control can go from an instruction, statically: code
        locations only (returns and indirect branches have none)."""
        i = loc.insn
        fall = (loc.section, loc.offset + 4)
        if not i.is_branch:
            return [fall]
        out = []
        if i.name in ("b", "bc"):
            to = self.direct_target(loc)
            if to is not None:
                out.append(to)
        if i.name != "b" and i.bo & 0x14 != 0x14:  # a conditional branch falls through
            out.append(fall)
        # A call returns to the word after it; bclrl is no call: it goes to
        # LR, the caller's return address or a word that the run names, and
        # a return to its next word would be another branch's (the run
        # follows it where it goes), so that the next word is no successor,
        # at a section's end or in its middle.
        if i.lk and i.name != "bclr":
            out.append(fall)
        return out

    def loop_heads(self, start):
        """The targets of back edges of a depth-first walk from `start`:
        every cycle of the control flow passes one."""
        heads, done, onstack = set(), set(), set()
        stack = [(start, iter(self.successors(self.at(*start))))]
        onstack.add(start)
        while stack:
            node, it = stack[-1]
            nxt = next(it, None)
            if nxt is None:
                stack.pop()
                onstack.discard(node)
                done.add(node)
                continue
            if nxt in onstack:
                heads.add(nxt)
            elif nxt not in done:
                onstack.add(nxt)
                stack.append((nxt, iter(self.successors(self.at(*nxt)))))
        return heads
