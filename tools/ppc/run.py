# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 4: running an object's code symbolically.

Program is an object as the linker would see it, read under the section
policy, which is this module's: which sections are loaded, and with which
names, flags and alignment; the header, its attributes and its notes; the
relocations of .eh_frame and of the patchable entries; the symbols that
the routine offers and asks for. The rest is its parts': image.py places
each allocated section at a symbolic base address and decodes each
instruction; relocations.py applies each relocation as a term (a
relocated 16-bit field, a branch's target, a data word) and refuses one
that the proof does not know; tables.py holds ld's GOT and PLT entries;
cfg.py the control-flow graph.

Path is one symbolic run: the Machine, the path condition, where it is,
and what the question keeps beside it (its `ghost` values, the stack bytes
it stored, the frames it pushed, the calls made). explore() runs paths to
their ends, forking at branches whose condition can go either way and
merging paths that reach the same place in the same situation; the question
decides, through its Policy, what loads, stores and calls mean, what each
step must keep (`stepped`), and where a path stops.

Solver counts every query, for the figures; its limit is z3's resource
count, never a clock, and a limit reached is a refusal (LimitReached).
"""
import heapq
import itertools
import re

import z3

from ppc import elf as elfmod
from ppc import contract as C
from ppc import relocations
from ppc.cfg import ControlFlow
from ppc.decode import NOP
from ppc.elf import ATTRIBUTE_NAMES, TAG_FP, TAG_STRUCT_RETURN, TAG_VECTOR
from ppc.elf import EF_PPC_NAMES as _HEADER_FLAG_NAMES
from ppc.image import Image, Located, Refused
from ppc.semantics import Machine, Unsupported, step
from ppc.tables import GOT, Tables


class Failed(Exception):
    """A property does not hold; `detail` says where and why."""

    def __init__(self, message, model=None):
        super().__init__(message)
        self.model = model


class Impossible(Exception):
    """Raised by a question for a path that cannot happen: it is dropped."""


# Each query's budget, in z3's own deterministic resource units: the same
# query takes the same count on any machine at any load, so a verdict never
# depends on a clock. The proofs' largest query takes some tens of millions;
# a count moves with the terms that z3 holds from the run before the query,
# so that the same query after another method's takes another count.
RLIMIT = 500_000_000


def _resource_count(s):
    """z3's count of resource units, which runs on across queries; each
    query's limit counts from where it stands."""
    stats = s.statistics()
    return next((stats.get_key_value(k) for k in stats.keys() if k == "rlimit count"), 0)


class LimitReached(Refused):
    """The solver reached its resource limit: no verdict on the claim."""


_guards = itertools.count()  # every guard's name apart, whichever Solver made it


class Solver:
    """Each query on its own z3 solver. `guard` names a fact by a fresh
    Boolean, and a query that names a guard takes its definition along (and
    those of the guards that the definition names): a question that forks on
    guards keeps its paths' conditions small, and can ask a question of
    their Boolean skeleton alone (defined=False)."""

    def __init__(self, rlimit=RLIMIT):
        self.queries = 0
        self.rlimit = rlimit
        self.most = 0  # the largest count that a query took
        self.defined = {}  # a guard's id -> guard == its fact

    def guard(self, fact):
        g = z3.Bool(f"fork{next(_guards)}")
        self.defined[g.get_id()] = g == fact
        return g

    def definitions(self, facts):
        out, seen, todo = [], set(), list(facts)
        while todo:
            t = todo.pop()
            if t.get_id() in seen:
                continue
            seen.add(t.get_id())
            d = self.defined.get(t.get_id())
            if d is not None:
                out.append(d)
                todo.append(d.arg(1))
            else:
                todo.extend(t.children())
        return out

    def _check(self, facts, defined=True):
        self.queries += 1
        s = z3.SolverFor("QF_BV")  # the proofs' facts are all bit-vectors and Booleans
        s.set("rlimit", self.rlimit)
        s.add(*facts)
        if defined and self.defined:  # else no guard to look for
            s.add(*self.definitions(facts))
        before = _resource_count(s)
        r = s.check()
        self.most = max(self.most, _resource_count(s) - before)
        if r == z3.unknown:
            raise LimitReached(f"resource limit {self.rlimit} reached ({s.reason_unknown()})")
        return r, s

    def sat(self, facts):
        return self._check(facts)[0] == z3.sat

    def model(self, facts):
        r, s = self._check(facts)
        return s.model() if r == z3.sat else None

    def counterexample(self, assumptions, claim, defined=True):
        """None when `claim` holds under `assumptions`, else a model of its
        failure. With defined=False, the guards' definitions are left out,
        each guard any Boolean: a claim that holds so holds with them."""
        claim = z3.simplify(claim)
        if z3.is_true(claim):
            return None
        r, s = self._check(list(assumptions) + [z3.Not(claim)], defined)
        return s.model() if r == z3.sat else None

    def valid(self, assumptions, claim):
        return self.counterexample(assumptions, claim) is None


def never_executed(section):
    """A section that only tools read (unwind tables, notes, comments,
    debug information, attributes, clang's tables for lld): it is left out
    of the image, so that code which read it would fail. _refuse_unread()
    judges each first."""
    name = section.name
    if section.code:
        return False
    if name == EH_FRAME or section.type == elfmod.SHT_NOTE or name.startswith(".note."):
        return True
    return not section.alloc and (name == ".comment" or elfmod.DEBUG_SECTIONS.fullmatch(name) or
                                  section.type in UNREAD_TYPES)


# The allocated sections that ld's default script places as the program's
# own code and data, by name: code in .text and .text.*; data in .rodata,
# .data and .bss and their .NAME.* parts, .got2, the table of addresses
# that -fPIC code reaches from r30, and PATCHABLE, which ld places among the
# writable data as an orphan. Any other (ld's own .init, .fini,
# .ctors, .dtors, .init_array, .fini_array, .preinit_array and .jcr, the
# small-data sections that r13 and r2 reach, .got, .plt, .gnu.linkonce.*)
# is refused by name.
CODE_SECTIONS = re.compile(r"\.text(\..*)?")
DATA_SECTIONS = re.compile(r"\.(rodata|data|bss)(\..*)?|\.got2|__patchable_function_entries")
# The flags that they may carry: any other is refused by name (SHF_EXCLUDE,
# which ld drops; SHF_TLS, a copy for each thread; code that is writable or
# mergeable; ...).
CODE_FLAGS = elfmod.SHF_ALLOC | elfmod.SHF_EXECINSTR
DATA_FLAGS = elfmod.SHF_ALLOC | elfmod.SHF_WRITE | elfmod.SHF_MERGE | elfmod.SHF_STRINGS | \
    elfmod.SHF_LINK_ORDER  # the patchable entries' alone (PATCHABLE)
# -fpatchable-function-entry's table (among DATA_SECTIONS): the address of
# each function's run of nops, which a tracer patches, in writable data
# ordered with the code that it names (SHF_LINK_ORDER); _check_patchable()
# reads it.
PATCHABLE = "__patchable_function_entries"
PATCHABLE_FLAGS = elfmod.SHF_ALLOC | elfmod.SHF_WRITE | elfmod.SHF_LINK_ORDER
# An instruction is a word: a code section placed at less than a word's
# alignment may put its instructions off a word boundary.
CODE_ALIGN = 4


# The flags of the ELF header that the target's compilers give an object:
# none (clang, and GCC's code at fixed addresses), or the relocatable-lib
# mark that GNU as puts on position-independent code. EF_PPC_RELOCATABLE
# is code built -mrelocatable, which ld refuses to link with code that is
# not; EF_PPC_EMB, the embedded ABI's.
HEADER_FLAGS = {0, elfmod.EF_PPC_RELOCATABLE_LIB}


def _refuse_header(elf):
    if elf.flags not in HEADER_FLAGS:
        known = sum(bit for bit, _ in _HEADER_FLAG_NAMES)
        names = [n for bit, n in _HEADER_FLAG_NAMES if elf.flags & bit] + \
            ([f"{elf.flags & ~known:#x}"] if elf.flags & ~known else [])
        raise Refused(f"the ELF header's flags {elf.flags:#x} ({', '.join(names)}), which no object of "
                      "the target's compilers has (0, or EF_PPC_RELOCATABLE_LIB alone)")


# The PowerPC attributes of .gnu.attributes (the "gnu" vendor's, of the
# whole file) that the proof takes, by tag: each value one that ld links,
# without a word, with the target's C library (whose objects say hard
# float, double precision, IBM's 128-bit long double, small structures
# returned in memory: ld warns of another float ABI or long double, and
# refuses r3/r4 struct returns) and with the tree's forms (-mno-altivec:
# generic vectors, which ld warns of beside AltiVec's or SPE's). An absent
# tag, or 0, says nothing. Tag_GNU_Power_ABI_FP holds the float ABI in its
# low two bits and the long double in the next two.
FLOAT_ABI = {0: None, 1: None, 2: "soft float", 3: "single-precision hard float"}
LONG_DOUBLE = {0: None, 1: None, 2: "64-bit long double", 3: "IEEE 128-bit long double"}
VECTOR_ABI = {0: None, 1: None, 2: "the AltiVec vector ABI", 3: "the SPE vector ABI"}
STRUCT_RETURN = {0: None, 1: "small structures returned in r3/r4", 2: None}


def _attribute_fault(tag, value):
    """What is wrong with an attribute's value, or None."""
    if tag == TAG_FP:
        if value >> 4:
            return f"the bits {value & ~15:#x}, which no ABI names"
        return FLOAT_ABI[value & 3] or LONG_DOUBLE[value >> 2 & 3]
    table = {TAG_VECTOR: VECTOR_ABI, TAG_STRUCT_RETURN: STRUCT_RETURN}[tag]
    return table[value] if value in table else f"the value {value}, which no ABI names"


def _refuse_attributes(elf, s):
    for vendor, scope, tag, value in elfmod.attributes(elf, s):
        if vendor != "gnu":
            raise Refused(f"{s.name}: attributes of the vendor {vendor!r}, which the proof does not know")
        if scope != elfmod.TAG_FILE:
            raise Refused(f"{s.name}: attributes of some sections or symbols alone (scope {scope}), "
                          "which no compiler of the target gives")
        if tag not in ATTRIBUTE_NAMES:
            raise Refused(f"{s.name}: the attribute tag {tag}, which the proof does not know")
        fault = _attribute_fault(tag, value)
        if fault:
            raise Refused(f"{s.name}: {ATTRIBUTE_NAMES[tag]} {value} says {fault}, which the target's "
                          "C library and the tree's forms are not built for")


EH_FRAME = ".eh_frame"
STACK_NOTE = ".note.GNU-stack"
# The notes that ld reads: split-stack code's, whose calls ld rewrites, and
# the program properties that it merges.
LD_NOTES = {".note.GNU-split-stack", ".note.GNU-no-split-stack", ".note.gnu.property"}
# Sections that ld or a compiler takes in place of the code, or that make
# ld say something when it links the object: refused by their names.
REFUSED_NAMES = (
    (re.compile(r"\.gnu\.warning(\..*)?"), "ld prints its text as a warning when it links the object "
                                            "(or one that names the symbol it is named after)"),
    (re.compile(r"\.gnu\.lto_.*|\.gnu_object_only"), "GCC's LTO IR, which a link with -flto compiles "
                                                      "in place of the code that the proof reads"),
    (re.compile(r"\.llvm\.lto|\.llvmbc|\.llvmcmd"), "clang's LTO IR or bitcode, which a link with LTO "
                                                     "compiles in place of the code that the proof reads"),
)
# The symbols that mark GCC's LTO IR (__gnu_lto_slim: the IR alone, no code).
LTO_SYMBOLS = re.compile(r"__gnu_lto_\w+")
# The sections that only tools read, by type: clang's for lld, which GNU ld
# drops (SHF_EXCLUDE), the symbols whose address is taken (for lld's --icf)
# and options for lld, which must be none; and the attributes, which
# _refuse_attributes judges.
UNREAD_TYPES = {elfmod.SHT_LLVM_ADDRSIG, elfmod.SHT_LLVM_LINKER_OPTIONS, elfmod.SHT_GNU_ATTRIBUTES}
# The flags that a section that the program does not load may carry.
UNLOADED_FLAGS = elfmod.SHF_MERGE | elfmod.SHF_STRINGS | elfmod.SHF_GROUP | elfmod.SHF_EXCLUDE | \
    elfmod.SHF_COMPRESSED


def _refuse_unread(elf, s):
    """Refuses, by name, a section that the proof does not read as ld
    does, but the allocated code and data (_refuse_section's): one of
    REFUSED_NAMES; the stack note that is not plain; a note that is
    malformed, or one that ld reads; an .eh_frame of flags of ld's own
    (Program._check_eh_frame reads its records); attributes of an ABI other
    than the C library's; options for lld; and any other section that the
    program does not load, but the file's own tables (symbols, strings,
    relocations and groups, which load() and linkable() read), .comment
    and debug sections, which only tools read."""
    try:
        _refuse_format(elf, s)
    except elfmod.ElfError as e:
        raise Refused(str(e))


def _refuse_format(elf, s):
    for pattern, why in REFUSED_NAMES:
        if pattern.fullmatch(s.name):
            raise Refused(f"section {s.name}: {why}")
    if s.index == 0 or s.type in (elfmod.SHT_SYMTAB, elfmod.SHT_RELA, elfmod.SHT_GROUP):
        return
    if s.name == STACK_NOTE:
        if s.flags & elfmod.SHF_EXECINSTR:
            raise Refused(f"section {STACK_NOTE} is executable (flags {_flags(s.flags)}): ld gives "
                          "the program an executable stack")
        if s.flags or s.size or s.type != elfmod.SHT_PROGBITS:
            raise Refused(f"section {STACK_NOTE} of type {s.type}, flags {_flags(s.flags) or 0} and "
                          f"{s.size} bytes, not the empty one that ld takes it for")
        return
    if s.type == elfmod.SHT_NOTE or s.name.startswith(".note."):
        if s.name in LD_NOTES:
            raise Refused(f"section {s.name}, a note that ld reads, which the proof does not")
        if s.type not in (elfmod.SHT_NOTE, elfmod.SHT_PROGBITS) or s.flags & ~elfmod.SHF_ALLOC:
            raise Refused(f"section {s.name} of type {s.type} and flags {_flags(s.flags)}, not a note")
        if s.type == elfmod.SHT_NOTE:
            elfmod.notes(elf, s)
        return
    if s.alloc and s.name == EH_FRAME and not s.code:
        if s.type != elfmod.SHT_PROGBITS or s.flags & ~(elfmod.SHF_ALLOC | elfmod.SHF_WRITE):
            raise Refused(f"section {EH_FRAME} of type {s.type} and flags {_flags(s.flags)}, which ld "
                          "treats as its own")
        return  # Program._check_eh_frame's
    if s.alloc:
        return  # _refuse_section's
    if s.flags & ~UNLOADED_FLAGS:
        raise Refused(f"section {s.name} has the flags {_flags(s.flags & ~UNLOADED_FLAGS)}, which ld "
                      "treats as its own")
    if s.type == elfmod.SHT_STRTAB:
        names = {elf.header["shstrndx"]} | {t.link for t in elf.sections if t.type == elfmod.SHT_SYMTAB}
        if s.index not in names:
            raise Refused(f"string table {s.name}, which neither the symbol table nor the section "
                          "headers name")
        return
    if s.type == elfmod.SHT_GNU_ATTRIBUTES:
        _refuse_attributes(elf, s)
        return
    if s.type == elfmod.SHT_LLVM_LINKER_OPTIONS and s.size:
        raise Refused(f"section {s.name}: options for lld, {s.size} bytes of them")
    if s.type in UNREAD_TYPES or s.type == elfmod.SHT_PROGBITS and \
            (s.name == ".comment" or elfmod.DEBUG_SECTIONS.fullmatch(s.name)):
        return
    raise Refused(f"section {s.name} of type {s.type:#x}, which the proof does not read")


def _refuse_stack(elf):
    if not any(s.name == STACK_NOTE for s in elf.sections):
        raise Refused(f"no section {STACK_NOTE}: ld takes the object to need an executable stack, "
                      "and gives the program one")


def _refuse_section(s):
    """Refuses an allocated section that ld does not link as the program's
    own code or data, as the proof reads it."""
    kind, names, flags = ("code", CODE_SECTIONS, CODE_FLAGS) if s.code else ("data", DATA_SECTIONS, DATA_FLAGS)
    if not names.fullmatch(s.name):
        raise Refused(f"{kind} in section {s.name}, which ld does not link as the program's own {kind}")
    if s.flags & ~flags:
        raise Refused(f"section {s.name} has the flags {_flags(s.flags & ~flags)}, which ld treats as its own")
    if s.type not in (elfmod.SHT_PROGBITS, elfmod.SHT_NOBITS):
        raise Refused(f"section {s.name} of type {s.type}, which ld treats as its own")
    if s.flags & elfmod.SHF_MERGE and (s.flags & elfmod.SHF_WRITE or s.type == elfmod.SHT_NOBITS
                                       or s.entsize == 0):
        raise Refused(f"section {s.name}: a mergeable section that is writable, empty or of no entry size")
    if (s.name == PATCHABLE) != bool(s.flags & elfmod.SHF_LINK_ORDER) or \
            s.name == PATCHABLE and (s.flags != PATCHABLE_FLAGS or s.type != elfmod.SHT_PROGBITS):
        raise Refused(f"section {s.name} of type {s.type} and flags {_flags(s.flags)}: ld orders a "
                      f"section with SHF_LINK_ORDER with the one it names, and {PATCHABLE} is one")
    if s.code and s.size and s.align < CODE_ALIGN:
        raise Refused(f"code section {s.name} aligned to {s.align} bytes: ld may place its "
                      "instructions off a word boundary")


_flags = elfmod.flag_letters


class Program:
    """An object as the linker would see it, read under the section policy
    (which sections are loaded, by name, flags and alignment; the header,
    its attributes and notes; the stack note; LTO's marks; .eh_frame's and
    the patchable entries' relocations; the symbols that the routine may
    offer and ask of the program), over the parts that own the rest:
    `image` (the sections placed, the code decoded, the reads of code and
    data: image.py), `tables` (ld's GOT and PLT entries: tables.py) and
    `flow` (the control-flow graph: cfg.py); each relocation applied by its
    row of relocations.py. The questions take it whole: its attributes and
    methods of those parts are theirs, delegated."""

    def __init__(self, path):
        try:
            self.elf = elfmod.load(path)
            if self.elf.kind == "REL":
                elfmod.linkable(self.elf)
        except (elfmod.ElfError, OSError) as e:
            raise Refused(str(e))
        if self.elf.kind != "REL":
            raise Refused(f"{path}: not a relocatable object")
        self.path = path
        self.assumptions = []
        self.image = Image(self.elf, self.assumptions)
        self.tables = Tables(self.image)
        self.flow = ControlFlow(self.image)
        self.sections = self.image.sections  # name -> Section, of the loaded sections, whose names are unique
        self.by_index = self.image.by_index  # section index -> name, of the loaded sections
        self.base = self.image.base
        _refuse_header(self.elf)
        self.ignored = []  # sections that no code executes or reads
        for s in self.elf.sections:
            _refuse_unread(self.elf, s)
            if never_executed(s):
                self.ignored.append(s.name)
            elif s.alloc:
                _refuse_section(s)
                if s.name in self.sections:
                    raise Refused(f"two sections named {s.name} (sections {self.sections[s.name].index} "
                                  f"and {s.index}): ld links both")
                self.image.place(s)
        _refuse_stack(self.elf)
        for sym in self.elf.symbols:
            if LTO_SYMBOLS.fullmatch(sym.name):
                raise Refused(f"the symbol {sym.name}, which marks GCC's LTO IR: a link with -flto "
                              "compiles it in place of the code that the proof reads")
        self.image.decode()
        img, tables = self.image, self.tables
        self.exported, self.externals, self.code = img.exported, img.externals, img.code
        self.data_words, self.patched = img.data_words, img.patched
        self.got, self.plt, self.directs = tables.got, tables.plt, tables.directs
        for r in self.elf.relocations:
            if r.target not in self.by_index:
                continue
            relocations.apply(self.image, self.tables, r)
        self.tables.link()
        for s in self.elf.sections:
            if s.name == EH_FRAME and s.index not in self.by_index:
                self._check_eh_frame(s)
        if PATCHABLE in self.sections:
            self._check_patchable(self.sections[PATCHABLE])

    # -- the parts' own: the image's, the tables' and the control flow's

    def section_of(self, sym):
        return self.image.section_of(sym)

    def symbol_address(self, sym):
        return self.image.symbol_address(sym)

    def at(self, section, offset):
        return self.image.at(section, offset)

    def picture(self, section, offset, size):
        return self.image.picture(section, offset, size)

    def read(self, section, offset, size):
        return self.image.read(section, offset, size)

    def string(self, section, offset):
        return self.image.string(section, offset)

    def got_pointer(self, addend):
        return self.tables.got_pointer(addend)

    def global_offset_table(self):
        return self.tables.global_offset_table()

    def pic_plt16(self):
        return self.tables.pic_plt16()

    def external_at(self, solver, facts, target):
        return self.tables.external_at(solver, facts, target)

    def table_entries(self):
        return self.tables.table_entries()

    def table_word(self, facts, address, size, solver):
        return self.tables.table_word(facts, address, size, solver)

    def code_sections(self, start):
        return self.flow.code_sections(start)

    def refuse_unknown(self, start):
        return self.flow.refuse_unknown(start)

    def direct_target(self, loc):
        return self.flow.direct_target(loc)

    def successors(self, loc):
        return self.flow.successors(loc)

    def loop_heads(self, start):
        return self.flow.loop_heads(start)

    # -- the section policy's checks of what the image holds

    def _relocations_of(self, s):
        return self.image.relocations_of(s)

    def _code_address(self, r, what):
        """(section, offset) of the code that a relocation names, its
        symbol defined in a code section of the object."""
        name = self.by_index.get(r.symbol.shndx)
        if r.symbol.shndx == elfmod.SHN_UNDEF or name is None or not self.sections[name].code:
            raise Refused(f"{what}: {r.type} at {r.section}+{r.offset:#x} against {r.symbol.name}, "
                          "which is not the object's code")
        return name, r.symbol.value + r.addend

    def _check_eh_frame(self, s):
        """An .eh_frame's relocations: one on each FDE's address, of the
        kind that its CIE's encoding says (REL32 for a PC-relative word,
        ADDR32 for an absolute one), against the object's code, and none
        elsewhere; each FDE's range within that code section. A CIE that
        names a personality routine, or an FDE a language-specific area, is
        refused: the unwinder would run or read what the proof does not."""
        what = f"section {EH_FRAME}"
        try:
            frames = elfmod.eh_frame(self.elf, s)
        except elfmod.ElfError as e:
            raise Refused(str(e))
        cies = {f.offset: f for f in frames if f.cie is None}
        relocs = {}
        for r in self._relocations_of(s):
            if r.offset in relocs:
                raise Refused(f"{what}: two relocations at {r.offset:#x}")
            relocs[r.offset] = r
        for f in frames:
            if f.cie is None:
                if f.personality is not None or "L" in f.augmentation:
                    raise Refused(f"{what}: the CIE at {f.offset:#x} names a personality routine or a "
                                  "language-specific area, which the unwinder runs or reads")
                continue
            cie = cies[f.cie]
            kind = {0x00: "R_PPC_ADDR32", 0x10: "R_PPC_REL32"}.get(cie.encoding & 0xF0)
            r = relocs.pop(f.offset + 8, None)
            if kind is None:
                raise Refused(f"{what}: FDE addresses of encoding {cie.encoding:#x}, which the proof "
                              "does not read")
            if r is None or r.type != kind:
                raise Refused(f"{what}: the FDE at {f.offset:#x} has {r.type if r else 'no relocation'} "
                              f"on its address, not {kind}")
            name, start = self._code_address(r, what)
            length = int.from_bytes(s.data[f.offset + 12:f.offset + 16], "big")
            if not 0 <= start <= start + length <= self.sections[name].size:
                raise Refused(f"{what}: the FDE at {f.offset:#x} covers {name}+{start:#x} and "
                              f"{length} bytes on, outside {name}")
        for offset, r in sorted(relocs.items()):
            raise Refused(f"{what}: {r.type} at {offset:#x} against {r.symbol.name}, on no FDE's address")

    def _check_patchable(self, s):
        """-fpatchable-function-entry's table: each word an address (one
        ADDR32 relocation, no other bytes) of the object's code, the first
        of a run of nops that ends at or runs into a function's entry (the
        nops before the entry, never executed from it, and those at it,
        which the routine runs); each run named once. A tracer that patches
        the nops runs its own code, which the proof does not read."""
        what = f"section {PATCHABLE}"
        link = self.elf.sections[s.link] if 0 < s.link < len(self.elf.sections) else None
        if link is None or not link.code or link.name not in self.sections:
            raise Refused(f"{what} is ordered with section {s.link}, which is not the object's code")
        relocs = {r.offset: r for r in self._relocations_of(s)}
        if s.type == elfmod.SHT_NOBITS or s.size % 4 or len(relocs) != len(self._relocations_of(s)) or \
                sorted(relocs) != list(range(0, s.size, 4)) or any(s.data):
            raise Refused(f"{what}: not one relocated address in each word, and no other bytes")
        entries = {(y.section, y.value) for y in self.elf.symbols
                   if y.type == "FUNC" and y.shndx in self.by_index}
        named = set()
        for offset, r in sorted(relocs.items()):
            if r.type != "R_PPC_ADDR32":
                raise Refused(f"{what}: {r.type} at {offset:#x}, not an address word")
            name, at = self._code_address(r, what)
            run_end = at
            while (name, run_end) not in entries and \
                    elfmod.words(self.sections[name], run_end, run_end + 4) == [(run_end, NOP)]:
                run_end += 4
            if at % 4 or (name, at) in named or (name, run_end) not in entries or \
                    elfmod.words(self.sections[name], at, at + 4) != [(at, NOP)]:
                raise Refused(f"{what}: the address {name}+{at:#x} at {offset:#x}, which is not the first "
                              "of a run of nops up to a function's entry, named once")
            named.add((name, at))

    def function(self, name):
        """The one non-local symbol `name`, which must be a global function
        defined in the object's code."""
        syms = [s for s in self.elf.symbols if s.name == name and s.bind != "LOCAL"]
        if len(syms) != 1:
            raise Refused(f"{self.path}: {len(syms)} global definitions of the function {name}")
        sym = syms[0]
        if sym.shndx == elfmod.SHN_UNDEF:
            raise Refused(f"{self.path}: {name} is not defined here")
        if (sym.bind, sym.type) != ("GLOBAL", "FUNC"):
            raise Refused(f"{self.path}: {name} is {sym.bind} {sym.type}, not a global function")
        if not self.sections[self.section_of(sym)].code:
            raise Refused(f"{self.path}: {name} is in {sym.section}, which holds no code")
        return sym

    def check_symbols(self, prefix):
        """Refuses, by name, a symbol that the object offers or asks of
        the program beyond the routine's: its non-local symbols are the two
        exported names, `prefix` strrchr and rindex, of default visibility
        and whose size covers the code that their entry reaches (_body;
        function() requires each a strong global function), and the one
        undefined name `prefix` kern_assert, strong (not weak) and of
        default visibility (and _GLOBAL_OFFSET_TABLE_, which ld defines,
        undefined); any number of local ones."""
        exported = {prefix + C.ENTRY, prefix + C.ALIAS}
        callee = prefix + C.CALLEE
        # Each one global function, the entry first: a prefix that names
        # no strrchr is refused as such.
        for name in (prefix + C.ENTRY, prefix + C.ALIAS):
            self.function(name)
        for sym in self.elf.symbols:
            if sym.index == 0 or sym.bind == "LOCAL":
                continue
            name = sym.name
            undefined = sym.shndx == elfmod.SHN_UNDEF
            if name == GOT and undefined and (sym.bind, sym.type, sym.other) == ("GLOBAL", "NOTYPE", 0):
                continue
            if not name.startswith(prefix):
                raise Refused(f"{self.path}: the {sym.bind} symbol {name}, which lacks the prefix "
                              f"{prefix!r}: another object may name it")
            if undefined and name != callee:
                raise Refused(f"{self.path}: the undefined symbol {name}: the routine names no other "
                              f"than {callee}")
            if not undefined and name not in exported:
                raise Refused(f"{self.path}: the {sym.bind} symbol {name}, neither {prefix + C.ENTRY} "
                              f"nor {prefix + C.ALIAS}: another object may name it")
            if undefined and sym.bind != "GLOBAL":
                raise Refused(f"{self.path}: {name} is a {sym.bind} reference, which ld leaves 0 "
                              "where nothing defines it")
            if sym.other:
                raise Refused(f"{self.path}: {name} of visibility {sym.visibility}, which ld "
                              "binds otherwise than a default one")
            if not undefined:
                self._body(sym)

    def _body(self, sym):
        """Refuses a function whose size does not cover, in its own
        section, the code that its entry reaches by its branches (but those
        to another function's entry, a call)."""
        section = self.section_of(sym)
        sec = self.sections[section]
        what = f"{self.path}: {sym.name} is {sym.size} bytes from {section}+{sym.value:#x}"
        if not sym.size or sym.value + sym.size > sec.size:
            raise Refused(f"{what}, {'none' if not sym.size else 'past the end of its section'}")
        entries = {(y.section, y.value) for y in self.elf.symbols
                   if y.type == "FUNC" and y.shndx in self.by_index} - {(section, sym.value)}
        seen, todo = set(), [(section, sym.value)]
        while todo:
            where = todo.pop()
            if where in seen or where in entries:
                continue
            seen.add(where)
            if where[0] == section and not sym.value <= where[1] < sym.value + sym.size:
                raise Refused(f"{what}, but its code reaches {where[0]}+{where[1]:#x}: its size does "
                              "not cover its body")
            loc = self.code.get(where)
            if isinstance(loc, Located):
                try:
                    todo += self.successors(loc)
                except Refused:
                    pass  # an absolute branch, which a run refuses

class Path:
    """`frame` maps a stack byte, by its offset from the entry r1, to what
    it holds; `chain` holds, for each frame that the path pushed and has not
    popped, (the offset r1 moved to, the offset it moved from); `stored` is
    every stack offset that the path ever stored into."""

    def __init__(self, machine, cond, where, ghost=None, frame=None, chain=(), stored=()):
        self.m = machine
        self.cond = list(cond)
        self.where = where  # (section, offset)
        self.ghost = dict(ghost or {})
        self.frame = dict(frame or {})
        self.chain = tuple(chain)
        self.stored = frozenset(stored)
        self.low = min([0] + [c[0] for c in self.chain])  # the lowest r1, from the entry r1
        self.calls = []
        self.loads = 0
        self.steps = 0

    def fork(self, extra):
        p = Path(self.m.copy(), self.cond + [extra], self.where, self.ghost, self.frame,
                 self.chain, self.stored)
        p.calls, p.loads, p.steps, p.low = list(self.calls), self.loads, self.steps, self.low
        return p

    def stack_shape(self):
        """What two paths must share to merge, or a loop head's arrivals."""
        return tuple(sorted(self.frame)), self.chain, tuple(sorted(self.stored))

    def condition(self):
        return z3.And(*self.cond) if self.cond else z3.BoolVal(True)


def bytes_of(value, size):
    """The bytes of a value of `size` bytes, the most significant first,
    each an Extract of the value itself, which join_bytes() puts back."""
    value = z3.simplify(value)
    if size == 1:
        return [value]
    return [z3.Extract(8 * n + 7, 8 * n, value) for n in reversed(range(size))]


def join_bytes(bs):
    """The value of bytes, the most significant first: the term that they
    were taken from (bytes_of), where they are its consecutive bytes, or one
    If for bytes that a merge chose by one condition; else their Concat.
    z3.simplify() does not give the term back: it makes the low byte of
    x + 1 Extract(7, 0, x) + 1, so that a pointer spilled to the stack and
    reloaded at each step would grow by a term at each."""
    if len(bs) == 1:
        return bs[0]
    ifs = [b for b in bs if z3.is_app_of(b, z3.Z3_OP_ITE)]
    if ifs:
        c = ifs[0].arg(0)
        if all(not z3.is_app_of(b, z3.Z3_OP_ITE) or b.arg(0).eq(c) for b in bs):
            pick = lambda i: [b.arg(i) if z3.is_app_of(b, z3.Z3_OP_ITE) else b for b in bs]
            return _merge_term(c, join_bytes(pick(1)), join_bytes(pick(2)))
        return z3.Concat(*bs)
    if all(z3.is_app_of(b, z3.Z3_OP_EXTRACT) for b in bs):
        whole = bs[0].arg(0)
        bits = [b.params() for b in bs]
        if all(b.arg(0).eq(whole) for b in bs) and \
                all(bits[i][1] == bits[i + 1][0] + 1 for i in range(len(bs) - 1)):
            hi, lo = bits[0][0], bits[-1][1]
            return whole if (hi, lo) == (whole.size() - 1, 0) else z3.Extract(hi, lo, whole)
    return z3.Concat(*bs)


def _merge_term(c, a, b):
    return a if a.eq(b) else z3.If(c, a, b)


def merge(a, b):
    """One path for two that stand at the same place in the same situation:
    each value chosen by which path was taken."""
    # Only what tells the two apart selects between their values: the
    # conditions that they share since their last common fork stay as they are.
    n = 0
    while n < min(len(a.cond), len(b.cond)) and a.cond[n].eq(b.cond[n]):
        n += 1
    if n == len(a.cond) or n == len(b.cond):
        n = 0
    common = a.cond[:n]
    ca = z3.And(*a.cond[n:])
    cb = z3.And(*b.cond[n:])
    m = Machine.from_slots({name: _merge_term(ca, x, y)
                            for (name, x), (_, y) in zip(a.m.slots(), b.m.slots())})
    assert a.stack_shape() == b.stack_shape(), "paths merge only with the same stack"
    p = Path(m, common + [z3.Or(ca, cb)], a.where,
             {k: _merge_term(ca, v, b.ghost[k]) for k, v in a.ghost.items()},
             {k: _merge_term(ca, v, b.frame[k]) for k, v in a.frame.items()}, a.chain, a.stored)
    p.calls, p.loads, p.steps, p.low = a.calls, a.loads, max(a.steps, b.steps), min(a.low, b.low)
    return p


class Policy:
    """What a question makes of a run. `load` and `store` get the path and
    the access; `call` an external call; `stop` says whether a path that
    arrives somewhere ends there (returning True); `ret` a return to the
    caller; `merge_key` what must agree for two paths to merge (None: never)."""

    max_steps = 4000
    # Whether a fork checks that each side can happen. A question that
    # merges paths may leave it off: an impossible path then proves its
    # claims vacuously, and the question checks that a path is possible
    # before it reports a failure on it.
    prune_forks = True

    def load(self, path, loc, address, size):
        raise NotImplementedError

    def store(self, path, loc, address, size, value):
        raise NotImplementedError

    def aligned(self, path, address, size):
        """Whether an address is a multiple of size on the path (lmw, stmw)."""
        raise NotImplementedError

    def call(self, path, loc, name):
        raise Failed(f"{loc}: calls {name}")

    def stop(self, path):
        return False

    def ret(self, path, loc):
        raise NotImplementedError

    def stepped(self, path, loc, r1_before):
        """After each instruction, with r1 as it stood before it."""

    def branch(self, path, loc, where):
        """A branch (or a bl) taken to the object's code at `where`."""

    def wild_return(self, path, loc, target):
        """An indirect branch (bclr, bcctr) to an address that is neither
        the caller's nor code of the object: the routine leaves, but not by
        returning to its caller. It must raise (Refused, Failed, or
        Impossible for a path that cannot happen): the run cannot go on."""
        raise Refused(f"{loc}: an indirect branch to an address the proof cannot name")

    def runaway(self, path, loc):
        """A path that runs past max_steps."""
        raise Refused(f"a path runs past {self.max_steps} instructions without ending")

    def resolve_return(self, path, target):
        """Whether an indirect branch's target is the caller's return address."""
        return False

    def merge_key(self, path):
        return None

    def fork(self, solver, taken):
        """The facts that a fork on `taken` adds to its two sides' conditions."""
        return taken, z3.Not(taken)

    def forked(self, yes, no, taken):
        """The two sides of a fork on `taken`, made, which may rewrite their values."""


class _Memory:
    """The memory that one step of a path sees: each access the policy's."""

    def __init__(self, policy, path, loc):
        self.policy, self.path, self.loc = policy, path, loc

    def load(self, address, size):
        return self.policy.load(self.path, self.loc, z3.simplify(address), size)

    def store(self, address, size, value):
        self.policy.store(self.path, self.loc, z3.simplify(address), size, value)

    def aligned(self, address, size):
        return self.policy.aligned(self.path, z3.simplify(address), size)


class _Tables:
    """The memory of a word of an inline PLT call: ld's tables alone."""

    def __init__(self, program, solver, path, loc):
        self.program, self.solver, self.path, self.loc = program, solver, path, loc

    def load(self, address, size):
        facts = self.path.cond + self.program.assumptions
        word = self.program.table_word(facts, z3.simplify(address), size, self.solver)
        if word is None:
            if not self.solver.sat(facts):
                raise Impossible()  # a path that a question with unpruned forks runs
            raise Refused(f"{self.loc}: a word of an inline PLT call that reads no PLT or GOT entry")
        return word

    def store(self, address, size, value):
        raise Refused(f"{self.loc}: a word of an inline PLT call that stores")


def section_offset(program, solver, facts, term, fits):
    """The (section, offset) that `term` names under `facts`, or None: the
    offset from a section's base that is constant as the term stands (for
    the caller to judge), else the one that a model gives, that fits(section,
    offset) takes, and that every model keeps."""
    for name, base in program.base.items():
        d = z3.simplify(term - base)
        if z3.is_bv_value(d):
            return name, d.as_long()
    model = solver.model(facts)
    if model is None:
        return None
    for name, base in program.base.items():
        d = model.eval(term - base, model_completion=True).as_long()
        if fits(name, d) and solver.valid(facts, term - base == d):
            return name, d
    return None


def code_location(program, solver, path, target):
    """The (section, offset) of code that a target term names, or None."""
    where = section_offset(program, solver, path.cond + program.assumptions, target,
                           lambda name, d: (name, d) in program.code)
    return where if where in program.code else None


def explore(program, solver, policy, paths):
    """Runs the paths until each stops, returns or fails."""
    queue = []
    order = itertools.count()

    def push(p):
        heapq.heappush(queue, (p.loads, p.where, next(order), p))

    for p in paths:
        push(p)
    while queue:
        _, _, _, p = heapq.heappop(queue)
        key = policy.merge_key(p)
        if key is not None:
            kept = []
            while queue and queue[0][0] == p.loads and queue[0][1] == p.where:
                other = heapq.heappop(queue)[3]
                if policy.merge_key(other) == key:
                    p = merge(p, other)
                else:
                    kept.append(other)
            for o in kept:
                push(o)
        try:
            nexts = _step(program, solver, policy, p)
        except Impossible:
            continue
        for nxt in nexts:
            if nxt.steps > 0 and policy.stop(nxt):
                continue
            push(nxt)


def _step(program, solver, policy, p):
    loc = program.at(*p.where)
    p.steps += 1
    if p.steps > policy.max_steps:
        policy.runaway(p, loc)
    cia = program.base[loc.section] + loc.offset
    r1_before = p.m.gpr[1]
    before = p.m.copy() if loc.direct is not None else None
    memory = _Memory(policy, p, loc)
    if loc.direct is not None:
        # Its effects where ld leaves the word as it is; it reads nothing
        # but ld's PLT (or GOT).
        p.cond.append(z3.Not(loc.direct))
        memory = _Tables(program, solver, p, loc)
    try:
        flow = step(p.m, loc.insn, cia, memory, loc.imm16)
    except Unsupported as e:
        raise Refused(f"{loc}: {e}")
    if loc.direct is not None:
        p.cond.pop()
        # A nop where ld made the call direct.
        p.m = Machine.from_slots({name: _merge_term(loc.direct, b, a)
                                  for (name, b), (_, a) in zip(before.slots(), p.m.slots())})
    policy.stepped(p, loc, r1_before)
    i = loc.insn
    fall = (loc.section, loc.offset + 4)
    if flow.taken is None:
        p.where = fall
        return [p]
    taken = z3.simplify(flow.taken)
    outs = []
    branches = []
    if z3.is_true(taken):
        branches = [(p, True)]
    elif z3.is_false(taken):
        branches = [(p, False)]
    else:
        yes, no = (p.fork(f) for f in policy.fork(solver, taken))
        policy.forked(yes, no, taken)
        for q, t in ((yes, True), (no, False)):
            if not policy.prune_forks or solver.sat(q.cond + program.assumptions):
                branches.append((q, t))
    for q, t in branches:
        if not t:
            q.where = fall
            outs.append(q)
            continue
        if i.name in ("b", "bc"):
            if loc.target and loc.target[0] == "external":
                if not i.lk:
                    raise Refused(f"{loc}: a tail branch out of the object")
                try:
                    policy.call(q, loc, loc.target[1])
                except Impossible:
                    continue
                q.where = fall
                outs.append(q)
                continue
            q.where = program.direct_target(loc)
            try:
                policy.branch(q, loc, q.where)
            except Impossible:
                continue
            outs.append(q)
            continue
        if loc.plt_call:
            # The call through CTR of an inline PLT call, or the bl that
            # ld makes of it: the policy checks CTR.
            try:
                policy.call(q, loc, loc.plt_call)
            except Impossible:
                continue
            q.where = fall
            outs.append(q)
            continue
        target = z3.simplify(flow.target)
        if i.lk:
            # A call through a register (bcctrl: clang's -mlongcall) of a
            # function of another object, whose address it holds.
            name = program.external_at(solver, q.cond + program.assumptions, target)
            if name is not None:
                try:
                    policy.call(q, loc, name)
                except Impossible:
                    continue
                q.where = fall
                outs.append(q)
                continue
        # A return: bclr, or bcctr (no link) with CTR the caller's LR.
        returns = i.name == "bclr" or (i.name == "bcctr" and not i.lk)
        if returns and policy.resolve_return(q, target):
            try:
                policy.ret(q, loc)
            except Impossible:
                pass
            continue
        where = code_location(program, solver, q, target)
        try:
            if where is None:
                policy.wild_return(q, loc, target)
            policy.branch(q, loc, where)
        except Impossible:
            continue
        q.where = where
        outs.append(q)
    return outs
