# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 1: an ELF32 big-endian PowerPC file, relocatable or linked: its
sections (with their bytes), symbols and RELA relocations. Nothing here
knows what the bytes mean."""
import struct
from dataclasses import dataclass, field

SHT_SYMTAB, SHT_RELA, SHT_NOBITS, SHT_REL = 2, 4, 8, 9
SHF_WRITE, SHF_ALLOC, SHF_EXECINSTR = 1, 2, 4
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


@dataclass
class Relocation:
    section: str  # the section that it patches
    offset: int
    type: str
    symbol: Symbol
    addend: int


@dataclass
class Elf:
    path: str
    kind: str  # REL, EXEC, DYN
    sections: list = field(default_factory=list)
    symbols: list = field(default_factory=list)
    relocations: list = field(default_factory=list)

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


_TYPES = {0: "NOTYPE", 1: "OBJECT", 2: "FUNC", 3: "SECTION", 4: "FILE"}
_BINDS = {0: "LOCAL", 1: "GLOBAL", 2: "WEAK"}


def load(path):
    with open(path, "rb") as f:
        raw = f.read()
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

    for i, (name, typ, flags, addr, off, size, link, info, align, _) in enumerate(headers):
        data = b"" if typ == SHT_NOBITS else raw[off:off + size]
        elf.sections.append(Section(i, string(strtab, name), typ, flags, addr, off, size,
                                    link, info, align, data))
    symtabs = [s for s in elf.sections if s.type == SHT_SYMTAB]
    by_index = []
    if symtabs:
        st = symtabs[0]
        names = elf.sections[st.link].data
        for o in range(0, st.size, 16):
            name, value, size, info, _, shndx = struct.unpack_from(">IIIBBH", st.data, o)
            sym = Symbol(string(names, name), value, size, _TYPES.get(info & 15, str(info & 15)),
                         _BINDS.get(info >> 4, str(info >> 4)), shndx)
            if 0 < shndx < len(elf.sections):
                sym.section = elf.sections[shndx].name
                if sym.type == "SECTION":
                    sym.name = sym.section
            by_index.append(sym)
        elf.symbols = by_index
    for s in elf.sections:
        if s.type == SHT_REL:
            raise ElfError(f"{path}: REL relocations in {s.name}; PowerPC objects use RELA")
        if s.type != SHT_RELA or not by_index:
            continue
        target = elf.sections[s.info].name
        for o in range(0, s.size, 12):
            offset, info, addend = struct.unpack_from(">IIi", s.data, o)
            typ = RELOCATION_TYPES.get(info & 0xFF, f"R_PPC_#{info & 0xFF}")
            elf.relocations.append(Relocation(target, offset, typ, by_index[info >> 8], addend))
    return elf
