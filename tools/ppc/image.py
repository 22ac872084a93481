# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 4, the loaded image: an object's allocated sections as the
linker places them, each at a symbolic base address, its code decoded
word by word (Located, or the decoder's Unknown), the words that
relocations make, and the reads of code and data that a run makes of it.
What may be loaded at all (the section policy) is run.Program's; what a
relocation makes of a word, relocations.py's; ld's own tables,
tables.py's."""
import z3

from ppc import elf as elfmod
from ppc.decode import Unknown, decode_words
from ppc.semantics import bv


class Refused(Exception):
    """Code, a form or a relocation that the proof does not know."""


# The object's table of addresses, which -fPIC code reaches from r30: a
# writable section whose relocated words the image holds as their terms.
ADDRESS_TABLE = ".got2"


class Located:
    """An instruction where it lies: its section and offset, the decoded
    operation, the relocated 16-bit field (a term) and a relocated branch's
    target, ("code", section, offset) or ("external", name)."""

    def __init__(self, section, offset, insn, imm16=None, target=None):
        self.section, self.offset, self.insn = section, offset, insn
        self.imm16, self.target = imm16, target
        self.symbol = None  # a relocated branch's symbol
        self.plt = None  # a PLTREL24 call's addend, which locates the GOT pointer for ld's stub
        self.direct = None  # a word of an inline PLT call: the Boolean "ld made the call direct"
        self.plt_call = None  # a PLTCALL bcctrl: its callee's name
        self.made = None  # the word that ld makes of it in every link, where the run takes that word

    def __str__(self):
        where = f"{self.section}+{self.offset:#x}"
        extra = f" -> {self.target[1]}" if self.target and self.target[0] == "external" else ""
        return f"{where}: {self.insn}{extra}"


def not_modelled(section, offset, unknown):
    """The refusal of a word that the decoder does not know: never a claim
    violated, whatever the word would do."""
    return f"an instruction not modelled: {unknown.mnemonic} at {section}+{offset:#x} ({unknown})"


class Image:
    """The placed sections of a relocatable object: `sections` (name ->
    Section, the names unique) and `by_index`, each one's symbolic `base`
    and the `assumptions` of its placement (its alignment, and that it lies
    below the top of the address space); `code` ((section, offset) ->
    Located or Unknown); `data_words` ((section, offset) -> the term of a
    relocated data word); `patched` (section -> [(lo, hi)], the bytes that
    relocations patch); `externals` (an undefined name -> its symbolic
    address); `exported`, the sections that hold a symbol that another
    object can name, and write through."""

    def __init__(self, elf, assumptions):
        self.elf = elf
        self.assumptions = assumptions  # shared with the linker's tables: one list of facts
        self.base = {}
        self.sections = {}  # name -> Section, of the loaded sections, whose names are unique
        self.by_index = {}  # section index -> name, of the loaded sections
        self.externals = {}
        self.code = {}
        self.data_words = {}
        self.patched = {}  # section name -> [(lo, hi)], the bytes that relocations patch
        self.exported = set()
        self.fresh = 0

    def place(self, s):
        """An allocated section placed at a base of its own."""
        self.sections[s.name] = s
        self.by_index[s.index] = s.name
        b = z3.BitVec(f"{s.name}@", 32)
        self.base[s.name] = b
        if s.align > 1:
            self.assumptions.append(b & (s.align - 1) == 0)
        # A section lies wholly below the top of the address space.
        self.assumptions.append(z3.ULE(b, bv(0xFFFFFFFF - max(s.size, 1) + 1)))

    def decode(self):
        """The placed code sections' words, decoded; the exported sections named."""
        self.exported = {self.by_index[y.shndx] for y in self.elf.symbols
                         if y.bind != "LOCAL" and y.shndx in self.by_index}
        for s in self.sections.values():
            if s.code:
                for off, insn in decode_words(elfmod.words(s)):
                    # A word the decoder does not know is kept, for refuse_unknown().
                    self.code[s.name, off] = insn if isinstance(insn, Unknown) else \
                        Located(s.name, off, insn)

    def relocations_of(self, s):
        return [r for r in self.elf.relocations if r.target == s.index]

    def section_of(self, sym):
        """The name of the loaded section that defines `sym`, by its index."""
        name = self.by_index.get(sym.shndx)
        if name is None:
            raise Refused(f"symbol {sym.name} in a section that is not loaded")
        return name

    def symbol_address(self, sym):
        if sym.shndx == elfmod.SHN_UNDEF:
            if sym.name not in self.externals:
                self.externals[sym.name] = z3.BitVec(f"{sym.name}@", 32)
            return self.externals[sym.name]
        return self.base[self.section_of(sym)] + sym.value

    def at(self, section, offset):
        loc = self.code.get((section, offset))
        if loc is None:
            raise Refused(f"execution reaches {section}+{offset:#x}, outside the object's code")
        if isinstance(loc, Unknown):
            raise Refused(not_modelled(section, offset, loc))
        return loc

    def _patches(self, section, lo, hi):
        return any(a < hi and lo < b for a, b in self.patched.get(section, ()))

    def picture(self, section, offset, size):
        """The bytes of an allocated section as ld lays them out, whatever
        the routine may read of them: a relocated word, or the file's bytes."""
        word = self.data_words.get((section, offset)) if size == 4 else None
        if word is not None:
            return word
        return bv(int.from_bytes(self.sections[section].data[offset:offset + size], "big"), 8 * size)

    def read(self, section, offset, size):
        """The bytes of an allocated section as a term: the section's constant
        bytes, or a relocated word, where the section is read-only; in a
        writable section, a value of its own at each read (anyone may have
        written it), but a relocated word of the object's own address table.
        A read of a mergeable section, or of bytes that a relocation patches
        but a relocated word, is refused."""
        s = self.sections[section]
        what = f"a read of {size} bytes at {section}+{offset:#x}"
        if offset < 0 or offset + size > s.size or s.type == elfmod.SHT_NOBITS:
            raise Refused(f"{what}, outside its contents")
        if s.flags & elfmod.SHF_MERGE:
            raise Refused(f"{what}, a mergeable section, whose entries ld may merge")
        word = self.data_words.get((section, offset)) if size == 4 else None
        if s.flags & elfmod.SHF_WRITE:
            if word is not None and section == ADDRESS_TABLE and section not in self.exported:
                return word
            self.fresh += 1
            return z3.BitVec(f"{section}+{offset:#x}.read{self.fresh}", 8 * size)
        if word is not None:
            return word
        if self._patches(section, offset, offset + size):
            raise Refused(f"{what}, bytes that a relocation patches")
        return bv(int.from_bytes(s.data[offset:offset + size], "big"), 8 * size)

    def string(self, section, offset):
        """The NUL-terminated bytes at a section's offset (without the NUL),
        in a read-only section that no relocation patches; in a mergeable
        one, only at the start of one of its strings of 1-byte characters."""
        s = self.sections[section]
        end = s.data.find(b"\0", offset)
        if offset < 0 or end < 0:
            raise Refused(f"no terminated string at {section}+{offset:#x}")
        what = f"a string at {section}+{offset:#x}"
        if s.flags & elfmod.SHF_WRITE:
            raise Refused(f"{what}, in a writable section: anyone may have written it")
        if section in self.patched:
            raise Refused(f"{what}, in a section whose bytes relocations patch")
        if s.flags & elfmod.SHF_MERGE:
            if not s.flags & elfmod.SHF_STRINGS or s.entsize != 1:
                raise Refused(f"{what}, in a mergeable section of {s.entsize}-byte "
                              f"{'characters' if s.flags & elfmod.SHF_STRINGS else 'entries'}, which ld merges")
            if offset > 0 and s.data[offset - 1] != 0:
                raise Refused(f"{what}, not at the start of one of the section's mergeable strings")
        return s.data[offset:end]
