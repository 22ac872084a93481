# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""A patched object: words changed in place, and islands, code appended to
a section that a branch in an instruction's place reaches and that
branches back; written through elf.py's editor."""
from ppc import decode, elf, run


class Patch:
    """Words to change in place, and islands. Its changes chain: set() and
    before() give the patch back."""

    def __init__(self, program):
        self.program = program
        self.words = {}  # (section, offset) -> word
        self.islands = {}  # section -> words

    def set(self, loc_or_where, word):
        where = (loc_or_where.section, loc_or_where.offset) if isinstance(loc_or_where, run.Located) \
            else loc_or_where
        self.words[where] = word
        return self

    def island_start(self, sec):
        """The offset in sec of the next word appended to its island."""
        return self.program.sections[sec].size + 4 * len(self.islands.get(sec, []))

    def detour(self, loc, body):
        """loc's word becomes a branch to an island that runs body(back),
        a list of words; `back` gives the branch from the island's n-th word
        to the word after loc."""
        sec = loc.section
        start = self.island_start(sec)
        self.set(loc, decode.branch(start - loc.offset))
        words = body(lambda n: decode.branch(loc.offset + 4 - (start + 4 * n)))
        self.islands.setdefault(sec, []).extend(words)

    def before(self, loc, words):
        """loc runs `words`, then its own word, then goes on."""
        self.detour(loc, lambda back: words + [loc.insn.word, back(len(words) + 1)])
        return self

    def write(self, path, out):
        """The object at path, patched, written to out. An island grows its
        section by a multiple of 16 bytes, so that every alignment holds,
        and a function that ends at the section's end grows with it, so
        that the words are the routine's own."""
        ed = elf.Editor.open(path)
        for (sec, off), word in self.words.items():
            ed.set_words(sec, off, [word])
        for sec, words in self.islands.items():
            ed.grow(sec, words, pad=decode.NOP)
        ed.write(out)
