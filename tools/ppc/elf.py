# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 1: an ELF32 big-endian PowerPC file, relocatable or linked: its
sections (with their bytes), symbols and RELA relocations, taken as `ld`
takes them: sections by index, a symbol's binding by its place in the
symbol table, and a section's relocations from the first RELA section that
links the symbol table and names it. linkable() refuses, by name, what
else a relocatable file holds that `ld` would read otherwise. Nothing here
knows what the bytes mean."""
import struct
from dataclasses import dataclass, field

SHT_PROGBITS, SHT_SYMTAB, SHT_RELA, SHT_NOBITS, SHT_REL, SHT_GROUP = 1, 2, 4, 8, 9, 17
SHF_WRITE, SHF_ALLOC, SHF_EXECINSTR, SHF_MERGE, SHF_STRINGS = 1, 2, 4, 0x10, 0x20
SHF_GROUP = 0x200
SHN_UNDEF, SHN_ABS = 0, 0xFFF1

# The PowerPC relocation types by number, as the psABI names them.
RELOCATION_TYPES = {
    0: "R_PPC_NONE", 1: "R_PPC_ADDR32", 2: "R_PPC_ADDR24", 3: "R_PPC_ADDR16",
    4: "R_PPC_ADDR16_LO", 5: "R_PPC_ADDR16_HI", 6: "R_PPC_ADDR16_HA",
    7: "R_PPC_ADDR14", 10: "R_PPC_REL24", 11: "R_PPC_REL14", 14: "R_PPC_GOT16",
    15: "R_PPC_GOT16_LO", 16: "R_PPC_GOT16_HI", 17: "R_PPC_GOT16_HA",
    18: "R_PPC_PLTREL24", 23: "R_PPC_LOCAL24PC", 26: "R_PPC_REL32",
    29: "R_PPC_PLT16_LO", 30: "R_PPC_PLT16_HI", 31: "R_PPC_PLT16_HA",
    119: "R_PPC_PLTSEQ", 120: "R_PPC_PLTCALL",
    249: "R_PPC_REL16", 250: "R_PPC_REL16_LO", 251: "R_PPC_REL16_HI",
    252: "R_PPC_REL16_HA",
}


class ElfError(Exception):
    pass


@dataclass
class Section:
    index: int
    name: str
    type: int
    flags: int
    addr: int
    offset: int
    size: int
    link: int
    info: int
    align: int
    data: bytes = b""
    entsize: int = 0

    @property
    def alloc(self):
        return bool(self.flags & SHF_ALLOC)

    @property
    def code(self):
        return bool(self.flags & SHF_EXECINSTR)


@dataclass
class Symbol:
    name: str
    value: int
    size: int
    type: str  # NOTYPE, OBJECT, FUNC, SECTION, FILE
    bind: str  # LOCAL, GLOBAL, WEAK
    shndx: int
    section: str = ""  # the defining section's name, "" when undefined or absolute
    index: int = 0  # its entry in the symbol table


@dataclass
class Relocation:
    section: str  # the name of the section that it patches
    offset: int
    type: str
    symbol: Symbol
    addend: int
    target: int = 0  # the index of the section that it patches


@dataclass
class Elf:
    path: str
    kind: str  # REL, EXEC, DYN
    sections: list = field(default_factory=list)
    symbols: list = field(default_factory=list)
    relocations: list = field(default_factory=list)
    symtab: int = 0  # the symbol table's section index, 0 if none

    def at_address(self, address):
        """The allocated section of a linked file that holds `address`."""
        for s in self.sections:
            if s.alloc and s.type != SHT_NOBITS and s.addr <= address < s.addr + s.size:
                return s
        raise ElfError(f"{self.path}: no section holds {address:#x}")


def words(section, lo=0, hi=None):
    """(offset, big-endian word) of a section's bytes in [lo, hi)."""
    data = section.data
    hi = len(data) if hi is None else hi
    return [(o, struct.unpack_from(">I", data, o)[0]) for o in range(lo, hi - 3, 4)]


_TYPES = {0: "NOTYPE", 1: "OBJECT", 2: "FUNC", 3: "SECTION", 4: "FILE", 5: "COMMON", 6: "TLS",
          10: "GNU_IFUNC"}
_BINDS = {0: "LOCAL", 1: "GLOBAL", 2: "WEAK"}


def load(path):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        return _parse(path, raw)
    except (IndexError, ValueError, struct.error) as e:
        raise ElfError(f"{path}: a malformed ELF file ({e})")


def _parse(path, raw):
    if raw[:4] != b"\x7fELF" or raw[4] != 1 or raw[5] != 2:
        raise ElfError(f"{path}: not a 32-bit big-endian ELF file")
    (e_type, e_machine, _, _, _, e_shoff, _, _, _, _, e_shentsize, e_shnum,
     e_shstrndx) = struct.unpack_from(">HHIIIIIHHHHHH", raw, 16)
    if e_machine != 20:
        raise ElfError(f"{path}: not for 32-bit PowerPC (machine {e_machine})")
    elf = Elf(path, {1: "REL", 2: "EXEC", 3: "DYN"}.get(e_type, str(e_type)))
    headers = [struct.unpack_from(">IIIIIIIIII", raw, e_shoff + i * e_shentsize)
               for i in range(e_shnum)]
    names = headers[e_shstrndx]
    strtab = raw[names[4]:names[4] + names[5]]

    def string(table, at):
        return table[at:table.index(b"\0", at)].decode()

    for i, (name, typ, flags, addr, off, size, link, info, align, entsize) in enumerate(headers):
        data = b"" if typ == SHT_NOBITS else raw[off:off + size]
        elf.sections.append(Section(i, string(strtab, name), typ, flags, addr, off, size,
                                    link, info, align, data, entsize))
    symtabs = [s for s in elf.sections if s.type == SHT_SYMTAB]
    by_index = []
    if symtabs:
        st = symtabs[0]
        elf.symtab = st.index
        names = elf.sections[st.link].data
        for o in range(0, st.size, 16):
            name, value, size, info, _, shndx = struct.unpack_from(">IIIBBH", st.data, o)
            sym = Symbol(string(names, name), value, size, _TYPES.get(info & 15, str(info & 15)),
                         _BINDS.get(info >> 4, str(info >> 4)), shndx, index=o // 16)
            if 0 < shndx < len(elf.sections):
                sym.section = elf.sections[shndx].name
                if sym.type == "SECTION":
                    sym.name = sym.section
            by_index.append(sym)
        elf.symbols = by_index
    for s in elf.sections:
        if s.type == SHT_REL:
            raise ElfError(f"{path}: REL relocations in {s.name}; PowerPC objects use RELA")
    for s in applied_relocations(elf):
        target = elf.sections[s.info]
        for o in range(0, s.size - 11, 12):
            offset, info, addend = struct.unpack_from(">IIi", s.data, o)
            typ = RELOCATION_TYPES.get(info & 0xFF, f"R_PPC_#{info & 0xFF}")
            if info >> 8 >= len(by_index):
                raise ElfError(f"{path}: a relocation in {s.name} names symbol {info >> 8}, "
                               f"past the symbol table's {len(by_index)}")
            elf.relocations.append(Relocation(target.name, offset, typ, by_index[info >> 8], addend,
                                              target.index))
    return elf


def applied_relocations(elf):
    """The RELA sections that `ld` applies: each links the symbol table and
    names a section, the first such for that section."""
    out, seen = [], set()
    for s in elf.sections:
        if s.type == SHT_RELA and elf.symtab and s.link == elf.symtab and \
                0 < s.info < len(elf.sections) and s.info not in seen:
            seen.add(s.info)
            out.append(s)
    return out


def linkable(elf):
    """Refuses (ElfError), by name, what a relocatable file holds that `ld`
    would read otherwise than load() does: a second symbol table; a
    relocation section that `ld` skips (one that links no symbol table or
    another, or names no section that holds bytes) or a second one for a
    section; section groups; a symbol whose binding and place in the table
    disagree (the entries below the table's sh_info are the local ones), or
    whose binding or type `ld` gives a meaning of its own; and a second
    non-local entry of one name."""
    path = elf.path
    symtabs = [s.name for s in elf.sections if s.type == SHT_SYMTAB]
    if len(symtabs) > 1:
        raise ElfError(f"{path}: {len(symtabs)} symbol tables ({', '.join(symtabs)})")
    applied = {s.index for s in applied_relocations(elf)}
    for s in elf.sections:
        if s.type == SHT_GROUP or s.flags & SHF_GROUP:
            raise ElfError(f"{path}: section {s.name} is {'a group' if s.type == SHT_GROUP else 'in a group'}: "
                           "ld keeps or drops a group's sections as one")
        if s.type != SHT_RELA:
            continue
        if s.link != elf.symtab or not elf.symtab:
            raise ElfError(f"{path}: relocation section {s.name} links section {s.link}, "
                           "not the symbol table: ld does not apply it")
        if not 0 < s.info < len(elf.sections) or \
                elf.sections[s.info].type not in (SHT_PROGBITS, SHT_NOBITS):
            raise ElfError(f"{path}: relocation section {s.name} names section {s.info}, "
                           "which holds no bytes to relocate")
        if s.index not in applied:
            raise ElfError(f"{path}: relocation section {s.name} is a second one for "
                           f"{elf.sections[s.info].name}: ld does not apply it")
        if s.size % 12 or s.entsize != 12:
            raise ElfError(f"{path}: relocation section {s.name} is not whole 12-byte entries")
    if not elf.symtab:
        return
    first_global = elf.sections[elf.symtab].info
    seen = {}
    for sym in elf.symbols:
        if sym.type not in ("NOTYPE", "OBJECT", "FUNC", "SECTION", "FILE"):
            raise ElfError(f"{path}: symbol {sym.name} has type {sym.type}, which ld treats as its own "
                           "(an indirect function's resolver, thread-local storage, a common block)")
        if sym.bind not in ("LOCAL", "GLOBAL", "WEAK"):
            raise ElfError(f"{path}: symbol {sym.name} has binding {sym.bind}, which the proof does not know")
        if (sym.bind == "LOCAL") != (sym.index < first_global):
            raise ElfError(f"{path}: symbol {sym.name} is {sym.bind} at entry {sym.index} of the "
                           f"symbol table, whose entries below {first_global} are the local ones")
        if sym.bind != "LOCAL":
            if sym.name in seen:
                raise ElfError(f"{path}: two non-local symbols named {sym.name} "
                               f"(entries {seen[sym.name]} and {sym.index})")
            seen[sym.name] = sym.index
