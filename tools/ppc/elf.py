# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 1: an ELF32 big-endian PowerPC file, relocatable or linked: its
sections (with their bytes), symbols and RELA relocations, taken as `ld`
takes them: sections by index, a symbol's binding by its place in the
symbol table, and a section's relocations from the first RELA section that
links the symbol table and names it. linkable() refuses, by name, what
else a relocatable file holds that `ld` would read otherwise. Nothing here
knows what the bytes mean, but the formats that tools read: a section
group's members, a note's entries, the attributes of .gnu.attributes and
the records of .eh_frame, each parsed whole or refused as malformed."""
import re
import struct
from dataclasses import dataclass, field

SHT_NULL, SHT_PROGBITS, SHT_SYMTAB, SHT_STRTAB, SHT_RELA = 0, 1, 2, 3, 4
SHT_DYNAMIC, SHT_NOTE, SHT_NOBITS, SHT_REL, SHT_DYNSYM, SHT_GROUP = 6, 7, 8, 9, 11, 17
SHT_GNU_ATTRIBUTES = 0x6FFFFFF5
# clang's: options for lld, and the symbols whose address is taken (lld's --icf).
SHT_LLVM_LINKER_OPTIONS, SHT_LLVM_ADDRSIG = 0x6FFF4C01, 0x6FFF4C03
SHF_WRITE, SHF_ALLOC, SHF_EXECINSTR, SHF_MERGE, SHF_STRINGS = 1, 2, 4, 0x10, 0x20
SHF_LINK_ORDER, SHF_GROUP, SHF_TLS, SHF_COMPRESSED, SHF_EXCLUDE = 0x80, 0x200, 0x400, 0x800, 0x80000000
# readelf's letter for each flag, in its order.
FLAG_LETTERS = ((SHF_WRITE, "W"), (SHF_ALLOC, "A"), (SHF_EXECINSTR, "X"), (SHF_MERGE, "M"),
                (SHF_STRINGS, "S"), (SHF_GROUP, "G"), (SHF_TLS, "T"), (SHF_EXCLUDE, "E"))
SHN_UNDEF, SHN_ABS = 0, 0xFFF1
EM_PPC = 20
ET_REL, ET_EXEC, ET_DYN = 1, 2, 3
STB_LOCAL, STB_GLOBAL, STB_WEAK = 0, 1, 2
STT_NOTYPE, STT_OBJECT, STT_FUNC, STT_SECTION, STT_FILE, STT_COMMON, STT_TLS = 0, 1, 2, 3, 4, 5, 6
STT_GNU_IFUNC = 10
GRP_COMDAT = 1
# e_flags: code built -mrelocatable (ld refuses to link it with code that is
# not), the relocatable-lib mark that GNU as puts on position-independent
# code (-K PIC), and the embedded ABI's mark.
EF_PPC_EMB, EF_PPC_RELOCATABLE, EF_PPC_RELOCATABLE_LIB = 0x80000000, 0x10000, 0x8000
EF_PPC_NAMES = ((EF_PPC_EMB, "EF_PPC_EMB"), (EF_PPC_RELOCATABLE, "EF_PPC_RELOCATABLE"),
                (EF_PPC_RELOCATABLE_LIB, "EF_PPC_RELOCATABLE_LIB"))
STV = {0: "DEFAULT", 1: "INTERNAL", 2: "HIDDEN", 3: "PROTECTED"}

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
# Those that only a linked file's dynamic relocations carry, for the dynamic linker.
DYNAMIC_RELOCATION_TYPES = {20: "R_PPC_GLOB_DAT", 21: "R_PPC_JMP_SLOT", 22: "R_PPC_RELATIVE"}
RELOCATION_NUMBERS = {name: n for n, name in {**RELOCATION_TYPES, **DYNAMIC_RELOCATION_TYPES}.items()}


def relocation_type(number, dynamic=False):
    """The psABI's name of a relocation type number (a linked file's dynamic
    ones too, if `dynamic`), or R_PPC_#N for one that it does not name."""
    names = {**RELOCATION_TYPES, **DYNAMIC_RELOCATION_TYPES} if dynamic else RELOCATION_TYPES
    return names.get(number, f"R_PPC_#{number}")



class ElfError(Exception):
    """A file that is no ELF file for the target, or malformed, or that
    holds what ld would read otherwise than load() does (linkable())."""


@dataclass
class Section:
    """A section: its header's fields, and its bytes (none for SHT_NOBITS)."""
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
    """A symbol table's entry, its binding and type by name."""
    name: str
    value: int
    size: int
    type: str  # NOTYPE, OBJECT, FUNC, SECTION, FILE
    bind: str  # LOCAL, GLOBAL, WEAK
    shndx: int
    section: str = ""  # the defining section's name, "" when undefined or absolute
    index: int = 0  # its entry in the symbol table
    other: int = 0  # st_other: its visibility in the low two bits

    @property
    def visibility(self):
        return STV.get(self.other, f"st_other {self.other:#x}")


@dataclass
class Relocation:
    """A RELA entry, its type by the psABI's name and its symbol resolved."""
    section: str  # the name of the section that it patches
    offset: int
    type: str
    symbol: Symbol
    addend: int
    target: int = 0  # the index of the section that it patches


@dataclass
class Elf:
    """A whole file as load() reads it: its kind, sections, symbols and the
    relocations that ld applies."""
    path: str
    kind: str  # REL, EXEC, DYN
    sections: list = field(default_factory=list)
    symbols: list = field(default_factory=list)
    relocations: list = field(default_factory=list)
    symtab: int = 0  # the symbol table's section index, 0 if none
    flags: int = 0  # e_flags
    header: dict = field(default_factory=dict)  # the other fields of the ELF header, by name

    def at_address(self, address):
        """The allocated section of a linked file that holds `address`."""
        for s in self.sections:
            if s.alloc and s.type != SHT_NOBITS and s.addr <= address < s.addr + s.size:
                return s
        raise ElfError(f"{self.path}: no section holds {address:#x}")


def flag_letters(flags):
    """A section's flags as readelf writes them, and those that it has no
    letter for as a number."""
    known = 0
    for bit, _ in FLAG_LETTERS:
        known |= bit
    return "".join(c for bit, c in FLAG_LETTERS if flags & bit) + \
        (f" and {flags & ~known:#x}" if flags & ~known else "")


def words(section, lo=0, hi=None):
    """(offset, big-endian word) of a section's bytes in [lo, hi)."""
    data = section.data
    hi = len(data) if hi is None else hi
    return [(o, struct.unpack_from(">I", data, o)[0]) for o in range(lo, hi - 3, 4)]


_TYPES = {STT_NOTYPE: "NOTYPE", STT_OBJECT: "OBJECT", STT_FUNC: "FUNC", STT_SECTION: "SECTION",
          STT_FILE: "FILE", STT_COMMON: "COMMON", STT_TLS: "TLS", STT_GNU_IFUNC: "GNU_IFUNC"}
_BINDS = {STB_LOCAL: "LOCAL", STB_GLOBAL: "GLOBAL", STB_WEAK: "WEAK"}

# The layouts of the ELF header (after e_ident), a section header, a symbol
# and a RELA entry, with their fields' names in order.
EHDR = struct.Struct(">HHIIIIIHHHHHH")
EHDR_FIELDS = ("type", "machine", "version", "entry", "phoff", "shoff", "flags", "ehsize",
               "phentsize", "phnum", "shentsize", "shnum", "shstrndx")
SHDR = struct.Struct(">IIIIIIIIII")
SHDR_FIELDS = ("name", "type", "flags", "addr", "offset", "size", "link", "info", "align", "entsize")
SYM = struct.Struct(">IIIBBH")
SYM_FIELDS = ("name", "value", "size", "info", "other", "shndx")
RELA = struct.Struct(">IIi")
RELA_FIELDS = ("offset", "info", "addend")


def _cstring(table, at):
    return table[at:table.index(b"\0", at)].decode()


@dataclass
class Header:
    """A section header as the file holds it: its fields by name, where it
    lies in the file (`at`), and its name read from the section names."""
    index: int
    at: int
    name: str
    fields: dict


def headers(raw):
    """Each section header of a file's bytes, by index (Header)."""
    shoff, shentsize, shnum, shstrndx = (EHDR.unpack_from(raw, 16)[EHDR_FIELDS.index(f)]
                                         for f in ("shoff", "shentsize", "shnum", "shstrndx"))
    fields = [dict(zip(SHDR_FIELDS, SHDR.unpack_from(raw, shoff + i * shentsize)))
              for i in range(shnum)]
    names = fields[shstrndx] if shnum else None
    table = raw[names["offset"]:names["offset"] + names["size"]] if names else b""
    return [Header(i, shoff + i * shentsize, _cstring(table, f["name"]), f) for i, f in enumerate(fields)]


def load(path):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        return _parse(path, raw)
    except (IndexError, ValueError, struct.error) as e:
        raise ElfError(f"{path}: a malformed ELF file ({e})")


def _parse(path, raw):
    if raw[:4] == b"BC\xc0\xde":
        raise ElfError(f"{path}: LLVM bitcode (clang's -flto), not code")
    if raw[:4] != b"\x7fELF" or raw[4] != 1 or raw[5] != 2:
        raise ElfError(f"{path}: not a 32-bit big-endian ELF file")
    (e_type, e_machine, e_version, e_entry, e_phoff, e_shoff, e_flags, e_ehsize, e_phentsize,
     e_phnum, e_shentsize, e_shnum, e_shstrndx) = EHDR.unpack_from(raw, 16)
    if e_machine != EM_PPC:
        raise ElfError(f"{path}: not for 32-bit PowerPC (machine {e_machine})")
    elf = Elf(path, {ET_REL: "REL", ET_EXEC: "EXEC", ET_DYN: "DYN"}.get(e_type, str(e_type)), flags=e_flags)
    elf.header = dict(ei_version=raw[6], osabi=raw[7], abiversion=raw[8], pad=raw[9:16],
                      version=e_version, entry=e_entry, phoff=e_phoff, ehsize=e_ehsize,
                      phentsize=e_phentsize, phnum=e_phnum, shentsize=e_shentsize,
                      shstrndx=e_shstrndx)
    shdrs = [SHDR.unpack_from(raw, e_shoff + i * e_shentsize) for i in range(e_shnum)]
    names = shdrs[e_shstrndx]
    strtab = raw[names[4]:names[4] + names[5]]
    string = _cstring

    for i, (name, typ, flags, addr, off, size, link, info, align, entsize) in enumerate(shdrs):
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
            name, value, size, info, other, shndx = SYM.unpack_from(st.data, o)
            sym = Symbol(string(names, name), value, size, _TYPES.get(info & 15, str(info & 15)),
                         _BINDS.get(info >> 4, str(info >> 4)), shndx, index=o // 16, other=other)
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
            offset, info, addend = RELA.unpack_from(s.data, o)
            typ = relocation_type(info & 0xFF)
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


# The sections that only a debugger reads, by name: ld links them apart
# from the program's bytes.
DEBUG_SECTIONS = re.compile(r"\.debug_\w+")


def _groups(elf):
    """Refuses a section group, and a section in one, but a group of debug
    sections and their relocations, COMDAT or not, as GCC makes -g3's
    macro tables: ld keeps one group of a signature among all the objects
    it links and drops the others, or keeps them all, and either way no
    byte of the program changes. Every member is listed by one group,
    and every section of SHF_GROUP is a member."""
    path, member = elf.path, {}
    for s in elf.sections:
        if s.type != SHT_GROUP:
            continue
        flags, indices = group(elf, s)
        if flags & ~GRP_COMDAT:
            raise ElfError(f"{path}: section {s.name} is a group of flags {flags:#x}, which ld treats as its own")
        if not elf.symtab or s.link != elf.symtab or not 0 < s.info < len(elf.symbols):
            raise ElfError(f"{path}: section {s.name} is a group whose signature is no symbol")
        for i in indices:
            m = elf.sections[i] if 0 < i < len(elf.sections) else None
            if m is None or i in member or not m.flags & SHF_GROUP:
                raise ElfError(f"{path}: section {s.name} is a group that lists section {i}, "
                               "which is no section of one group")
            member[i] = s.index
    for i, g in member.items():
        m, s = elf.sections[i], elf.sections[g]
        debug = DEBUG_SECTIONS.fullmatch(m.name) and m.type == SHT_PROGBITS
        rela = m.type == SHT_RELA and member.get(m.info) == g and \
            DEBUG_SECTIONS.fullmatch(elf.sections[m.info].name)
        if m.alloc or not (debug or rela):
            raise ElfError(f"{path}: section {s.name} is a group of {m.name}, which is "
                           f"{'allocated' if m.alloc else 'no debug section'}: "
                           "ld keeps or drops a group's sections as one")
    for s in elf.sections:
        if s.flags & SHF_GROUP and s.index not in member:
            raise ElfError(f"{path}: section {s.name} is in a group that no group section lists")


def group(elf, s):
    """(flags, the member sections' indices) of a SHT_GROUP section."""
    if s.size < 4 or s.size % 4 or s.entsize != 4:
        raise ElfError(f"{elf.path}: group section {s.name} is not whole 4-byte words")
    words = struct.unpack(f">{s.size // 4}I", s.data)
    return words[0], list(words[1:])


def uleb128(data, at, end=None):
    """(the unsigned LEB128 number at `at`, the offset past it), read
    before `end`."""
    end = len(data) if end is None else end
    value = shift = 0
    while True:
        if at >= end:
            raise ElfError("a LEB128 number runs past its bounds")
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def sleb128(data, at, end=None):
    value, past = uleb128(data, at, end)
    bits = 7 * (past - at)
    return (value - (1 << bits) if value >> (bits - 1) & 1 else value), past


def _string(data, at, end):
    """(the NUL-terminated string at `at`, the offset past its NUL), before `end`."""
    nul = data.find(b"\0", at, end)
    if nul < 0:
        raise ElfError("a string runs past its bounds")
    return data[at:nul].decode("utf-8", "replace"), nul + 1


def _pad4(n):
    return n + (-n % 4)


def notes(elf, s):
    """(name, type, descriptor) of each entry of a note section, which its
    entries fill: each a name and a descriptor, each padded to a word."""
    out, at, data = [], 0, s.data
    try:
        while at < len(data):
            namesz, descsz, typ = struct.unpack_from(">III", data, at)
            name_at, desc_at = at + 12, at + 12 + _pad4(namesz)
            end = desc_at + _pad4(descsz)
            if end > len(data) or namesz and data[name_at + namesz - 1] != 0:
                raise ElfError("an entry runs past the section, or its name is not terminated")
            out.append((data[name_at:name_at + max(namesz - 1, 0)].decode("utf-8", "replace"), typ,
                        data[desc_at:desc_at + descsz]))
            at = end
    except (ElfError, struct.error) as e:
        raise ElfError(f"{elf.path}: note section {s.name} is malformed at {at:#x} ({e})")
    return out


TAG_FILE, TAG_SECTION, TAG_SYMBOL = 1, 2, 3
TAG_COMPATIBILITY = 32
# The GNU vendor's PowerPC tags, by the names that readelf gives them.
TAG_FP, TAG_VECTOR, TAG_STRUCT_RETURN = 4, 8, 12
ATTRIBUTE_NAMES = {TAG_FP: "Tag_GNU_Power_ABI_FP", TAG_VECTOR: "Tag_GNU_Power_ABI_Vector",
                   TAG_STRUCT_RETURN: "Tag_GNU_Power_ABI_Struct_Return"}


def attributes(elf, s):
    """The attributes of a .gnu.attributes section (format 'A'): (vendor,
    scope, tag, value) each, the scope Tag_File, Tag_Section or Tag_Symbol;
    a value is a number or a string, as the GNU vendor's rule types its
    tags (Tag_compatibility both, an odd tag a string, an even one a
    number). A vendor other than "gnu" gives one entry (vendor, None,
    None, its bytes), whose tags that rule does not type."""
    data, out, at = s.data, [], 1
    try:
        if data[:1] != b"A":
            raise ElfError(f"format version {data[:1]!r}, not 'A'")
        while at < len(data):
            length, = struct.unpack_from(">I", data, at)
            end = at + length
            if length < 5 or end > len(data):
                raise ElfError(f"a subsection of {length} bytes")
            vendor, p = _string(data, at + 4, end)
            if vendor != "gnu":
                out.append((vendor, None, None, data[p:end]))
            while vendor == "gnu" and p < end:
                scope, q = uleb128(data, p, end)
                if q + 4 > end:
                    raise ElfError("a sub-subsection runs past its subsection")
                size, = struct.unpack_from(">I", data, q)
                last, q = p + size, q + 4
                if scope not in (TAG_FILE, TAG_SECTION, TAG_SYMBOL) or last > end or last < q:
                    raise ElfError(f"a sub-subsection of scope {scope} and {size} bytes")
                if scope != TAG_FILE:  # the indices that it applies to, up to a 0
                    n = 1
                    while n:
                        n, q = uleb128(data, q, last)
                while q < last:
                    tag, q = uleb128(data, q, last)
                    if tag == TAG_COMPATIBILITY:
                        flag, q = uleb128(data, q, last)
                        text, q = _string(data, q, last)
                        value = (flag, text)
                    elif tag & 1:
                        value, q = _string(data, q, last)
                    else:
                        value, q = uleb128(data, q, last)
                    out.append((vendor, scope, tag, value))
                p = last
            at = end
    except (ElfError, struct.error) as e:
        raise ElfError(f"{elf.path}: attribute section {s.name} is malformed at {at:#x} ({e})")
    return out


@dataclass
class Frame:
    """A record of .eh_frame: a CIE, or an FDE (`cie` the offset of its
    CIE), from `offset` (its length word) up to `end`. A CIE's
    augmentation string and, of its data, the encoding of its FDEs'
    addresses ('R'; 0, an absolute word, if none) and where its
    personality routine's address lies ('P', None if none); an FDE's
    address field lies at offset + 8, its range's at offset + 12."""
    offset: int
    end: int
    cie: int = None
    augmentation: str = ""
    encoding: int = 0
    personality: int = None


DW_EH_PE_OMIT = 0xFF
_POINTER_SIZES = {0x00: 4, 0x03: 4, 0x0B: 4}  # absptr, udata4, sdata4, as a 32-bit target has them


def eh_frame(elf, s):
    """The records of an .eh_frame section, which they fill, a zero word
    after the last one or not; a record that runs past the section, a CIE
    of a version or an augmentation that the unwinder does not know, or an
    FDE that names no CIE before it, is refused as malformed."""
    data, out, cies, at = s.data, [], {}, 0
    try:
        while at < len(data):
            length, = struct.unpack_from(">I", data, at)
            if length == 0 and at + 4 == len(data):
                break
            end = at + 4 + length
            if length < 4 or length == 0xFFFFFFFF or end > len(data):
                raise ElfError(f"a record of length {length:#x}")
            ident, = struct.unpack_from(">I", data, at + 4)
            if ident == 0:
                cies[at] = frame = _cie(data, at, end)
            else:
                cie = cies.get(at + 4 - ident)
                if cie is None:
                    raise ElfError(f"an FDE whose CIE pointer {ident:#x} names no CIE before it")
                frame = Frame(at, end, cie.offset)
                q = at + 16
                if q > end:
                    raise ElfError("an FDE too short for its address and range")
                if cie.augmentation.startswith("z"):
                    size, q = uleb128(data, q, end)
                    if q + size > end:
                        raise ElfError("an FDE's augmentation data runs past it")
            out.append(frame)
            at = end
    except (ElfError, struct.error) as e:
        raise ElfError(f"{elf.path}: {s.name} is malformed at {at:#x} ({e})")
    return out


def _cie(data, at, end):
    frame = Frame(at, end)
    if at + 9 > end or data[at + 8] not in (1, 3):
        raise ElfError(f"a CIE of version {data[at + 8] if at + 8 < end else None}")
    frame.augmentation, q = _string(data, at + 9, end)
    _, q = uleb128(data, q, end)  # the code alignment factor
    _, q = sleb128(data, q, end)  # the data alignment factor
    q = q + 1 if data[at + 8] == 1 else uleb128(data, q, end)[1]  # the return address column
    aug = frame.augmentation
    if not aug:
        return frame
    if aug[0] != "z":
        raise ElfError(f"a CIE of augmentation {aug!r}")
    size, q = uleb128(data, q, end)
    last = q + size
    if last > end:
        raise ElfError("a CIE's augmentation data runs past it")
    for c in aug[1:]:
        if c in "RLP":
            if q >= last:
                raise ElfError(f"a CIE's augmentation data too short for {c!r}")
            enc, q = data[q], q + 1
            if c == "R":
                frame.encoding = enc
            if c == "P":
                if enc & 0x0F not in _POINTER_SIZES:
                    raise ElfError(f"a personality of encoding {enc:#x}")
                frame.personality, q = q, q + _POINTER_SIZES[enc & 0x0F]
        elif c != "S":
            raise ElfError(f"a CIE of augmentation {aug!r}")
    if q > last:
        raise ElfError("a CIE's augmentation data too short")
    if frame.encoding & 0x0F not in _POINTER_SIZES:
        raise ElfError(f"FDE addresses of encoding {frame.encoding:#x}")
    return frame


# The ELF header of a relocatable object, but its type, machine, flags and
# section headers' place: the identification's version 1, of the System V
# ABI or of GNU's (which GNU as marks on an object with an indirect
# function), no program header and no entry point.
_HEADER = dict(ei_version=1, abiversion=0, pad=bytes(7), version=1, entry=0, phoff=0,
               ehsize=52, phentsize=0, phnum=0, shentsize=40)
ELFOSABI = {0: "SYSV", 3: "GNU"}


def _header_odd(elf):
    h = elf.header
    odd = [(k, h[k]) for k, v in _HEADER.items() if h[k] != v and not (k == "phentsize" and not h["phnum"])]
    if h["osabi"] not in ELFOSABI:
        odd.append(("osabi", h["osabi"]))
    if elf.sections and elf.sections[0].type != SHT_NULL:
        odd.append(("section 0 of type", elf.sections[0].type))
    return odd


def linkable(elf):
    """Refuses (ElfError), by name, what a relocatable file holds that `ld`
    would read otherwise than load() does: an ELF header that no
    relocatable object for the target has (_header_odd); a second symbol
    table; a relocation section that `ld` skips (one that links no symbol
    table or another, or names no section that holds bytes) or a second
    one for a section; a section group but one of debug sections
    (_groups); a symbol whose binding and place in the table disagree (the
    entries below the table's sh_info are the local ones), or whose
    binding or type `ld` gives a meaning of its own; and a second
    non-local entry of one name."""
    path = elf.path
    odd = [f"{k} {v}" for k, v in _header_odd(elf)]
    if odd:
        raise ElfError(f"{path}: an ELF header that no relocatable PowerPC object has: {', '.join(odd)}")
    symtabs = [s.name for s in elf.sections if s.type == SHT_SYMTAB]
    if len(symtabs) > 1:
        raise ElfError(f"{path}: {len(symtabs)} symbol tables ({', '.join(symtabs)})")
    applied = {s.index for s in applied_relocations(elf)}
    _groups(elf)
    for s in elf.sections:
        if s.type != SHT_RELA:
            continue
        if s.link != elf.symtab or not elf.symtab:
            raise ElfError(f"{path}: relocation section {s.name} links section {s.link}, "
                           "not the symbol table: ld does not apply it")
        if not 0 < s.info < len(elf.sections) or \
                elf.sections[s.info].type not in (SHT_PROGBITS, SHT_NOBITS, SHT_NOTE):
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


def dynamic_symbols(elf, s):
    """The entries of a linked file's dynamic symbol table `s` (SHT_DYNSYM),
    as Symbols by index, their names from the string table that it links."""
    names, out = elf.sections[s.link].data, []
    for o in range(0, s.size - SYM.size + 1, SYM.size):
        name, value, size, info, other, shndx = SYM.unpack_from(s.data, o)
        out.append(Symbol(_cstring(names, name), value, size, _TYPES.get(info & 15, str(info & 15)),
                          _BINDS.get(info >> 4, str(info >> 4)), shndx, index=o // SYM.size,
                          other=other))
    return out


def dynamic_relocations(elf):
    """The relocations that a linked file leaves to the dynamic linker: the
    entries of each RELA section that links a dynamic symbol table, in
    order, each `offset` an address and `section` the RELA section's name;
    a type by its psABI name, the dynamic ones' too."""
    out, secs = [], elf.sections
    for rs in secs:
        if rs.type != SHT_RELA or not 0 < rs.link < len(secs) or secs[rs.link].type != SHT_DYNSYM:
            continue
        symbols = dynamic_symbols(elf, secs[rs.link])
        for o in range(0, rs.size, RELA.size):
            offset, info, addend = RELA.unpack_from(rs.data, o)
            out.append(Relocation(rs.name, offset, relocation_type(info & 0xFF, dynamic=True),
                                  symbols[info >> 8], addend, rs.info))
    return out


class Editor:
    """A file's bytes, edited field by field, as the tests make objects
    that a compiler would not: the ELF header's fields, a section header's,
    a symbol's, a RELA entry's, and a section's words, in place; a
    section grown by words at its end. Every edit keeps the file's layout
    but what it names; load() then reads the result as any other file.

    A section is named by its index or its one name; a symbol by its
    index in the symbol table or its one name; a field by its name in
    EHDR_FIELDS, SHDR_FIELDS, SYM_FIELDS or RELA_FIELDS."""

    def __init__(self, raw):
        self.raw = bytearray(raw)

    @classmethod
    def open(cls, path):
        with open(path, "rb") as f:
            return cls(f.read())

    def bytes(self):
        return bytes(self.raw)

    def write(self, path):
        with open(path, "wb") as f:
            f.write(self.raw)

    # -- the ELF header

    def header(self, field):
        return EHDR.unpack_from(self.raw, 16)[EHDR_FIELDS.index(field)]

    def set_header(self, field, value):
        values = list(EHDR.unpack_from(self.raw, 16))
        values[EHDR_FIELDS.index(field)] = value
        EHDR.pack_into(self.raw, 16, *values)

    def set_ident(self, index, value):
        """The byte e_ident[index]."""
        if not 0 <= index < 16:
            raise ElfError(f"e_ident has no byte {index}")
        self.raw[index] = value

    # -- sections

    def headers(self):
        return headers(self.raw)

    def index(self, section):
        """A section's index, from its index or its one name."""
        hs = self.headers()
        if isinstance(section, int):
            if not 0 <= section < len(hs):
                raise ElfError(f"no section {section}")
            return section
        found = [h.index for h in hs if h.name == section]
        if len(found) != 1:
            raise ElfError(f"{len(found)} sections named {section}")
        return found[0]

    def section(self, section, field):
        return self.headers()[self.index(section)].fields[field]

    def set_section(self, section, field, value):
        """A section header's field (type, flags, align, link, ...) written;
        `value` a number, or for link and info a section's name too."""
        h = self.headers()[self.index(section)]
        if isinstance(value, str):
            value = self.index(value)
        struct.pack_into(">I", self.raw, h.at + 4 * SHDR_FIELDS.index(field), value & 0xFFFFFFFF)

    def rename_section(self, section, new):
        """A section's name made `new`, of the same length, in place in the
        section names' table (so that no offset moves)."""
        hs = self.headers()
        h = hs[self.index(section)]
        names = hs[self.header("shstrndx")].fields
        at = names["offset"] + h.fields["name"]
        if len(new.encode()) != len(h.name.encode()):
            raise ElfError(f"{h.name} renamed {new}, of another length")
        start, end = h.fields["name"], h.fields["name"] + len(h.name)
        table = self.raw[names["offset"]:names["offset"] + names["size"]]

        def overlaps(at):
            return at <= end and start < at + len(_cstring(table, at)) + 1
        shared = [o.name for o in hs if o.index != h.index and overlaps(o.fields["name"])]
        tabs = [t for t in hs if t.fields["type"] == SHT_SYMTAB]
        if tabs and tabs[0].fields["link"] == self.header("shstrndx"):  # one table of both (clang's)
            shared += [f"symbol {_cstring(table, f['name'])}" for i, f in self._symbols()
                       if f["info"] & 15 != STT_SECTION and overlaps(f["name"])]
        if shared:
            raise ElfError(f"{h.name}'s name shares its bytes with {', '.join(shared)}'s")
        self.raw[at:at + len(new)] = new.encode()

    def data_at(self, section):
        """Where a section's bytes lie in the file."""
        return self.headers()[self.index(section)].fields["offset"]

    def set_words(self, section, offset, words):
        """Big-endian words written over a section's bytes from `offset`."""
        h = self.headers()[self.index(section)].fields
        if offset < 0 or offset + 4 * len(words) > h["size"] or h["type"] == SHT_NOBITS:
            raise ElfError(f"words at {offset:#x} outside section {section}")
        at = h["offset"] + offset
        for i, w in enumerate(words):
            struct.pack_into(">I", self.raw, at + 4 * i, w & 0xFFFFFFFF)

    def grow(self, section, words, pad):
        """Words appended to a section, padded with `pad` words to a multiple
        of 16 bytes so that every alignment holds: the section grows, what
        lies after it in the file moves down, and a function that ends at
        the section's end grows with it."""
        index = self.index(section)
        hs = self.headers()
        h = hs[index].fields
        words = list(words) + [pad] * (-len(words) % 4)
        extra = b"".join((w & 0xFFFFFFFF).to_bytes(4, "big") for w in words)
        at = h["offset"] + h["size"]
        for i, sym in self._symbols():
            if sym["shndx"] == index and sym["info"] & 15 == STT_FUNC and \
                    sym["value"] + sym["size"] == h["size"]:
                self._pack_symbol(i, "size", sym["size"] + len(extra))
        for o in hs:
            if o.index == index:
                struct.pack_into(">I", self.raw, o.at + 4 * SHDR_FIELDS.index("size"), h["size"] + len(extra))
            elif o.fields["offset"] >= at and o.index != 0:
                struct.pack_into(">I", self.raw, o.at + 4 * SHDR_FIELDS.index("offset"),
                                 o.fields["offset"] + len(extra))
        shoff = self.header("shoff")
        if shoff >= at:
            self.set_header("shoff", shoff + len(extra))
        self.raw[at:at] = extra

    # -- symbols

    def _symtab(self):
        tabs = [h for h in self.headers() if h.fields["type"] == SHT_SYMTAB]
        if not tabs:
            raise ElfError("no symbol table")
        return tabs[0]

    def _symbols(self):
        """(index, fields by name) of each entry of the symbol table."""
        t = self._symtab().fields
        return [(i, dict(zip(SYM_FIELDS, SYM.unpack_from(self.raw, t["offset"] + o))))
                for i, o in enumerate(range(0, t["size"] - SYM.size + 1, SYM.size))]

    def symbol_index(self, symbol):
        """A symbol's index in the symbol table, from its index or its one name."""
        if isinstance(symbol, int):
            return symbol
        hs = self.headers()
        names = hs[self._symtab().fields["link"]].fields
        table = self.raw[names["offset"]:names["offset"] + names["size"]]
        found = [i for i, f in self._symbols() if _cstring(table, f["name"]) == symbol]
        if len(found) != 1:
            raise ElfError(f"{len(found)} symbols named {symbol}")
        return found[0]

    def _pack_symbol(self, index, field, value):
        at = self._symtab().fields["offset"] + SYM.size * index
        values = list(SYM.unpack_from(self.raw, at))
        values[SYM_FIELDS.index(field)] = value
        SYM.pack_into(self.raw, at, *values)

    def set_symbol(self, symbol, bind=None, type=None, size=None, value=None, other=None,
                   shndx=None):
        """A symbol's fields written: its binding and type by name (LOCAL,
        GLOBAL, WEAK; NOTYPE, FUNC, ...) or number, its size, value,
        st_other and section index."""
        i = self.symbol_index(symbol)
        fields = dict(self._symbols()[i][1])
        if bind is not None or type is not None:
            b, t = fields["info"] >> 4, fields["info"] & 15
            if bind is not None:
                b = bind if isinstance(bind, int) else {v: k for k, v in _BINDS.items()}[bind]
            if type is not None:
                t = type if isinstance(type, int) else {v: k for k, v in _TYPES.items()}[type]
            self._pack_symbol(i, "info", b << 4 | t)
        for name, v in (("size", size), ("value", value), ("other", other), ("shndx", shndx)):
            if v is not None:
                self._pack_symbol(i, name, v)

    # -- relocations

    def set_relocation(self, section, n, type=None, symbol=None, addend=None, offset=None):
        """The n-th entry of a RELA section written: its type (by name or
        number), its symbol (by index or name), addend and offset."""
        h = self.headers()[self.index(section)].fields
        if h["type"] != SHT_RELA or not 0 <= n < h["size"] // RELA.size:
            raise ElfError(f"{section} has no relocation {n}")
        at = h["offset"] + RELA.size * n
        r_offset, info, r_addend = RELA.unpack_from(self.raw, at)
        t, sym = info & 0xFF, info >> 8
        if type is not None:
            t = type if isinstance(type, int) else RELOCATION_NUMBERS[type]
        if symbol is not None:
            sym = self.symbol_index(symbol)
        RELA.pack_into(self.raw, at, r_offset if offset is None else offset, sym << 8 | t,
                       r_addend if addend is None else addend)
