# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 4, the relocations: what ld makes of each relocation that the
proof knows, as a table from its type to a Row, one row a type, in the
psABI's terms: S the symbol's address, A the addend, P the place (the
address of the field that it patches). CODE's rows patch an instruction
(a 16-bit field, a branch's target, a word of an inline PLT call), DATA's
a data word. A row says where its type may lie (`fits`: the field and the
instruction that carry it) and what it makes there (`make`); a type with
no row, or a relocation where its row does not fit, is refused, and
R_PPC_NONE (APPLIES_NOTHING) is skipped whatever it names. The image
holds what a row makes (a Located's imm16 and target, a relocated data
word), the linker's tables their entries (tables.py)."""
from dataclasses import dataclass
from typing import Callable

import z3

from ppc import elf as elfmod
from ppc.decode import BL, NOP, Unknown, decode
from ppc.image import Refused, not_modelled
from ppc.tables import hi

# What ld makes of the words of an inline PLT call that it makes direct is
# a nop (NOP), and for the call a bl (BL, its displacement apart).
# The types that ld applies nothing of, whatever the entry names.
APPLIES_NOTHING = {"R_PPC_NONE"}


def ha(v):
    return z3.Extract(31, 16, v + 0x8000)


def lo(v):
    return z3.Extract(15, 0, v)


class Site:
    """One relocation `r` where it applies: the image and the linker's
    tables, the instruction `loc` that it patches (None for a data word),
    and `where`, its description for a refusal; S, A and P as the psABI
    names them, as terms (S an undefined symbol's own symbolic address)."""

    def __init__(self, image, tables, r, loc, where):
        self.image, self.tables, self.r, self.loc, self.where = image, tables, r, loc, where

    @property
    def S(self):
        return self.image.symbol_address(self.r.symbol)

    @property
    def A(self):
        return self.r.addend

    @property
    def P(self):
        return self.image.base[self.r.section] + self.r.offset

    @property
    def defined(self):
        return self.r.symbol.shndx != elfmod.SHN_UNDEF


@dataclass(frozen=True)
class Row:
    """Where a type may lie (fits(loc, r, at): the instruction at `at`, the
    word that holds r.offset) and what it makes there (make(site))."""
    fits: Callable
    make: Callable


def _low_field(loc, r, at):
    """A D-form instruction's 16-bit field, the word's low half."""
    return r.offset == at + 2 and loc.insn.form == "D"


def field16(half, relative):
    """A 16-bit field of S + A (of S + A - P, relative), the half of it that
    `half` takes."""
    def make(site):
        value = site.S + site.A
        if relative:
            value = value - site.P
        site.loc.imm16 = z3.simplify(half(value))
    return Row(_low_field, make)


def branch(conditional, plt):
    """A b's 24-bit target (a bc's 14-bit one, conditional) of S + A: a
    code location of the object, or a call out of it, which a conditional
    branch may not be; a PLT call's A (PLTREL24) locates the GOT pointer
    for ld's stub, not the target."""
    name = "bc" if conditional else "b"

    def fits(loc, r, at):
        return loc.insn.name == name and r.offset == at and not loc.insn.aa

    def make(site):
        sym, loc = site.r.symbol, site.loc
        if not site.defined:
            if conditional:
                raise Refused(f"{site.where}: a conditional branch out of the object")
            loc.target = ("external", sym.name)
            loc.plt = site.A if plt else None
        else:
            loc.target = ("code", sym.section, sym.value + (0 if plt else site.A))
            loc.symbol = sym
    return Row(fits, make)


def got16(site):
    """A field of the offset of S's GOT entry from _GLOBAL_OFFSET_TABLE_,
    which ld chooses (G in the psABI)."""
    if site.A:
        # ld takes x+n@got as x@got+n: no entry holds x+n.
        raise Refused(f"{site.where}: a GOT relocation with an addend")
    site.loc.imm16 = site.tables.got_entry(site.r.symbol, site.r.type)


def local_plt(site):
    """A word of an inline PLT call of a local function of the object
    (GCC's -mlongcall): ld makes every such call direct, in an
    executable and in a shared library alike, since no other definition
    can take the name's place and no PLT entry is made for it. The word
    is taken as ld makes it, a nop, or for the PLTCALL bcctrl a bl of
    the function. A global function of the object is refused: a shared
    library's call of it may go through the PLT to another definition."""
    r, loc, where, image = site.r, site.loc, site.where, site.image
    sym = r.symbol
    if (sym.bind, sym.type) != ("LOCAL", "FUNC") or not image.sections[sym.section].code:
        raise Refused(f"{where}: an inline PLT call of {sym.name}, a {sym.bind.lower()} "
                      f"{sym.type.lower()} that the object defines, which ld's shared library "
                      "may call through the PLT")
    made = BL if r.type == "R_PPC_PLTCALL" else NOP
    if loc.made is not None and loc.made != made:
        raise Refused(f"{where}: a word that ld makes both a nop and a bl")
    loc.made, loc.insn = made, decode(made)
    if made == BL:
        # PLTCALL's addend locates the GOT for a PLT entry, not the target.
        loc.target, loc.symbol = ("code", sym.section, sym.value), sym


def plt16(site):
    """A field of the PLT entry's address (L in the psABI): ld's value is
    the entry's address from the GOT pointer in a shared library or PIE,
    which the PIC form adds to it (and in an executable it makes the addis
    a lis of the address itself)."""
    if site.defined:
        return local_plt(site)
    r = site.r
    site.loc.imm16 = site.tables.plt_entry(r.symbol, r.addend).field(r.type)
    site.loc.direct = site.tables.directs[r.symbol.name]


def plt_sequence(site):
    """A word of an inline PLT call that loads the entry's word (PLTSEQ)."""
    if site.defined:
        return local_plt(site)
    site.tables.plt_entry(site.r.symbol, site.r.addend)
    site.loc.direct = site.tables.directs[site.r.symbol.name]


def plt_call(site):
    """The call through CTR of an inline PLT call (PLTCALL)."""
    if site.defined:
        return local_plt(site)
    site.tables.plt_entry(site.r.symbol, site.r.addend)
    site.loc.plt_call = site.r.symbol.name


def _plt16_fits(loc, r, at):
    return r.offset == at + 2 and loc.insn.name in ("addis", "lwz", "addi")


def _plt_sequence_fits(loc, r, at):
    return r.offset == at and not loc.insn.is_branch and \
        not (loc.insn.access and loc.insn.access.kind == "store")


def _plt_call_fits(loc, r, at):
    return r.offset == at and loc.insn.name == "bcctr" and loc.insn.lk and loc.insn.bo & 0x14 == 0x14


def _address_word(site):
    site.image.data_words[site.r.section, site.r.offset] = site.S + site.A


CODE = {
    "R_PPC_ADDR16_LO": field16(lo, relative=False),  # #lo(S + A)
    "R_PPC_ADDR16_HI": field16(hi, relative=False),  # #hi(S + A)
    "R_PPC_ADDR16_HA": field16(ha, relative=False),  # #ha(S + A)
    "R_PPC_REL16_LO": field16(lo, relative=True),  # #lo(S + A - P)
    "R_PPC_REL16_HI": field16(hi, relative=True),  # #hi(S + A - P)
    "R_PPC_REL16_HA": field16(ha, relative=True),  # #ha(S + A - P)
    "R_PPC_REL24": branch(conditional=False, plt=False),  # (S + A - P) >> 2
    "R_PPC_LOCAL24PC": branch(conditional=False, plt=False),  # (S + A - P) >> 2
    "R_PPC_PLTREL24": branch(conditional=False, plt=True),  # (L + A - P) >> 2
    "R_PPC_REL14": branch(conditional=True, plt=False),  # (S + A - P) >> 2
    "R_PPC_GOT16": Row(_low_field, got16),  # G
    "R_PPC_GOT16_LO": Row(_low_field, got16),  # #lo(G)
    "R_PPC_GOT16_HI": Row(_low_field, got16),  # #hi(G)
    "R_PPC_GOT16_HA": Row(_low_field, got16),  # #ha(G)
    "R_PPC_PLT16_LO": Row(_plt16_fits, plt16),  # #lo(L)
    "R_PPC_PLT16_HI": Row(_plt16_fits, plt16),  # #hi(L)
    "R_PPC_PLT16_HA": Row(_plt16_fits, plt16),  # #ha(L)
    "R_PPC_PLTSEQ": Row(_plt_sequence_fits, plt_sequence),
    "R_PPC_PLTCALL": Row(_plt_call_fits, plt_call),
}
DATA = {
    "R_PPC_ADDR32": Row(lambda loc, r, at: r.offset % 4 == 0, _address_word),  # S + A
}


def apply(image, tables, r):
    """One relocation of a loaded section, by its type's row; a relocation
    that patches no word of the section, or none of the decoder's, is
    refused."""
    if r.type in APPLIES_NOTHING:
        return  # ld applies nothing, whatever the entry names
    sec = image.sections[r.section]
    where = f"{r.type} at {r.section}+{r.offset:#x} against {r.symbol.name}"
    if r.symbol.shndx != elfmod.SHN_UNDEF:
        image.section_of(r.symbol)
    at = r.offset & ~3
    if at + 4 > sec.size or sec.type == elfmod.SHT_NOBITS or (sec.code and (r.section, at) not in image.code):
        raise Refused(f"{where}: outside the words of {r.section}")
    image.patched.setdefault(r.section, []).append((at, at + 4))
    if sec.code:
        loc = image.code.get((r.section, at))
        if isinstance(loc, Unknown):
            raise Refused(f"{where}: on {not_modelled(r.section, at, loc)}")
        row = CODE.get(r.type)
        if row is None or not row.fits(loc, r, at):
            raise Refused(f"{where}: a relocation the proof does not know on {loc.insn}")
        row.make(Site(image, tables, r, loc, where))
        return
    row = DATA.get(r.type)
    if row is None or not row.fits(None, r, at):
        raise Refused(f"{where}: a data relocation the proof does not know")
    row.make(Site(image, tables, r, None, where))
