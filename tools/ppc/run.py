# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 4: running an object's code symbolically.

Program is an object as the linker would see it: each allocated section at
a symbolic base address, each instruction decoded, and each relocation
applied as a term (a relocated 16-bit field, a branch's target, a data
word). A relocation the proof does not know is refused.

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
from ppc.decode import NOP, Unknown, decode, decode_words
from ppc.semantics import Machine, Unsupported, bv, step


class Refused(Exception):
    """Code, a form or a relocation that the proof does not know."""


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


def _ha(v):
    return z3.Extract(31, 16, v + 0x8000)


def _lo(v):
    return z3.Extract(15, 0, v)


def _hi(v):
    return z3.Extract(31, 16, v)


FIELD16 = {"R_PPC_ADDR16_HA": (_ha, False), "R_PPC_ADDR16_LO": (_lo, False),
           "R_PPC_ADDR16_HI": (_hi, False), "R_PPC_REL16_HA": (_ha, True),
           "R_PPC_REL16_LO": (_lo, True), "R_PPC_REL16_HI": (_hi, True)}
BRANCH24 = {"R_PPC_REL24", "R_PPC_LOCAL24PC", "R_PPC_PLTREL24"}
BRANCH14 = {"R_PPC_REL14"}
# The fields of a GOT entry's offset from _GLOBAL_OFFSET_TABLE_ (-fpic): GOT16
# is the whole of it, a signed 16-bit field that ld checks.
GOT16 = {"R_PPC_GOT16", "R_PPC_GOT16_LO", "R_PPC_GOT16_HI", "R_PPC_GOT16_HA"}
GOT = "_GLOBAL_OFFSET_TABLE_"
# An inline PLT call (-fno-plt): the PLT entry's address into a register,
# its word into CTR, the call through CTR. ld makes the call direct when the
# callee needs no PLT entry (a static link): every word that carries PLT16_*
# or PLTSEQ becomes a nop, and the PLTCALL bcctrl a bl.
PLT16 = {"R_PPC_PLT16_LO", "R_PPC_PLT16_HI", "R_PPC_PLT16_HA"}
# What ld makes of the words of an inline PLT call that it makes direct: a
# nop (NOP), and a bl (its displacement apart).
BL = 0x48000001


class _Halves:
    """A 32-bit offset that ld chooses, held as the two 16-bit fields that
    address it (the high half adjusted, and the low half, sign-extended),
    so that a field is a variable and their sum the offset itself."""

    def __init__(self, name):
        self.ha, self.lo = z3.BitVec(f"{name}.ha", 16), z3.BitVec(f"{name}.lo", 16)
        self.value = z3.Concat(self.ha, bv(0, 16)) + z3.SignExt(16, self.lo)

    def field(self, kind):
        if kind.endswith("_HA"):
            return self.ha
        if kind.endswith("_LO"):
            return self.lo
        return z3.simplify(_hi(self.value))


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
ADDRESS_TABLE = ".got2"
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
_HEADER_FLAG_NAMES = ((elfmod.EF_PPC_EMB, "EF_PPC_EMB"), (elfmod.EF_PPC_RELOCATABLE, "EF_PPC_RELOCATABLE"),
                      (elfmod.EF_PPC_RELOCATABLE_LIB, "EF_PPC_RELOCATABLE_LIB"))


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
TAG_FP, TAG_VECTOR, TAG_STRUCT_RETURN = 4, 8, 12
ATTRIBUTE_NAMES = {TAG_FP: "Tag_GNU_Power_ABI_FP", TAG_VECTOR: "Tag_GNU_Power_ABI_Vector",
                   TAG_STRUCT_RETURN: "Tag_GNU_Power_ABI_Struct_Return"}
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
    0x800  # SHF_COMPRESSED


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


def _flags(flags):
    return "".join(c for bit, c in ((1, "W"), (2, "A"), (4, "X"), (0x10, "M"), (0x20, "S"),
                                    (0x200, "G"), (0x400, "T"), (0x80000000, "E")) if flags & bit) + \
        (f" and {flags & ~0x80000637:#x}" if flags & ~0x80000637 else "")


def not_modelled(section, offset, unknown):
    """The refusal of a word that the decoder does not know: never a claim
    violated, whatever the word would do."""
    return f"an instruction not modelled: {unknown.mnemonic} at {section}+{offset:#x} ({unknown})"


class Program:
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
        self.base = {}
        self.assumptions = []
        self.sections = {}  # name -> Section, of the loaded sections, whose names are unique
        self.by_index = {}  # section index -> name, of the loaded sections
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
                self.sections[s.name] = s
                self.by_index[s.index] = s.name
                b = z3.BitVec(f"{s.name}@", 32)
                self.base[s.name] = b
                if s.align > 1:
                    self.assumptions.append(b & (s.align - 1) == 0)
                # A section lies wholly below the top of the address space.
                self.assumptions.append(z3.ULE(b, bv(0xFFFFFFFF - max(s.size, 1) + 1)))
        _refuse_stack(self.elf)
        for sym in self.elf.symbols:
            if LTO_SYMBOLS.fullmatch(sym.name):
                raise Refused(f"the symbol {sym.name}, which marks GCC's LTO IR: a link with -flto "
                              "compiles it in place of the code that the proof reads")
        # The sections that hold a symbol that another object can name, and write through.
        self.exported = {self.by_index[y.shndx] for y in self.elf.symbols
                         if y.bind != "LOCAL" and y.shndx in self.by_index}
        self.externals = {}
        self.code = {}
        self.data_words = {}
        self.got = {}  # a GOT16 symbol -> (its entry's offset from _GLOBAL_OFFSET_TABLE_, its word)
        self.plt = {}  # a PLT16 callee -> (its PLT entry's address, its word)
        self.directs = {}  # a PLT16 callee -> whether ld made its calls direct
        self.patched = {}  # section name -> [(lo, hi)], the bytes that relocations patch
        self.fresh = 0
        for s in self.sections.values():
            if s.code:
                for off, insn in decode_words(elfmod.words(s)):
                    # A word the decoder does not know is kept, for refuse_unknown().
                    self.code[s.name, off] = insn if isinstance(insn, Unknown) else \
                        Located(s.name, off, insn)
        for r in self.elf.relocations:
            if r.target not in self.by_index:
                continue
            self._apply(r)
        self._link_tables()
        for s in self.elf.sections:
            if s.name == EH_FRAME and s.index not in self.by_index:
                self._check_eh_frame(s)
        if PATCHABLE in self.sections:
            self._check_patchable(self.sections[PATCHABLE])

    def _relocations_of(self, s):
        return [r for r in self.elf.relocations if r.target == s.index]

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

    def got_pointer(self, addend):
        """What ld's PLT code for a shared library or PIE reads r30 as, for
        a PLT relocation's addend: this object's .got2 plus the addend from
        0x8000 up (-fPIC), else _GLOBAL_OFFSET_TABLE_ (-fpic)."""
        if addend >= 0x8000:
            if ".got2" not in self.base:
                raise Refused(f"a PLT relocation with addend {addend:#x}, which locates a .got2 "
                              "that the object does not have")
            return self.base[".got2"] + addend
        return self.global_offset_table()

    def global_offset_table(self):
        sym = next((s for s in self.elf.symbols if s.name == GOT), None)
        if sym is not None and sym.shndx != elfmod.SHN_UNDEF:
            raise Refused(f"the object defines {GOT}, which ld makes")
        if GOT not in self.externals:
            self.externals[GOT] = z3.BitVec(f"{GOT}@", 32)
        return self.externals[GOT]

    def _link_tables(self):
        """What ld makes of its tables: each GOT entry a word of its own,
        each PLT entry a word."""
        offsets = [o.value for o, _ in self.got.values()]
        for i, o in enumerate(offsets):
            self.assumptions.append(o & 3 == 0)
            self.assumptions += [o != other for other in offsets[i + 1:]]
        for (name, addend), (o, _) in self.plt.items():
            self.assumptions.append(self._plt_base(name, addend) + o.value & 3 == 0)

    def _plt_base(self, name, addend):
        """What a PLT entry's _Halves count from: the GOT pointer in the
        PIC form, else 0."""
        return self.got_pointer(addend) if self.pic_plt16() else bv(0)

    def got_entry(self, sym, kind):
        """A GOT16 field (`kind` its relocation type) of the symbol's GOT
        entry, whose offset from _GLOBAL_OFFSET_TABLE_ ld chooses; ld's
        word there holds the symbol's address."""
        key = (sym.name, sym.shndx, sym.value)
        if key not in self.got:
            self.got[key] = _Halves(f"got.{sym.name}"), self.symbol_address(sym)
        offset = self.got[key][0]
        if kind == "R_PPC_GOT16":
            # A signed 16-bit field: ld refuses an entry beyond it.
            self.assumptions.append(offset.ha == 0)
            return offset.lo
        return offset.field(kind)

    def plt_entry(self, sym, addend):
        """A PLT entry's address from the GOT pointer that `addend` names
        (ld makes one entry for each), as _Halves; its word holds the
        callee's address once the dynamic linker has bound it."""
        if sym.shndx != elfmod.SHN_UNDEF:
            raise Refused(f"a PLT16 relocation against {sym.name}, which the object defines")
        key = (sym.name, addend if addend >= 0x8000 else 0)
        if key not in self.plt:
            self.plt[key] = _Halves(f"plt.{sym.name}.{addend:x}"), self.symbol_address(sym)
            self.directs.setdefault(sym.name, z3.Bool(f"direct.{sym.name}"))
        return self.plt[key][0]

    def external_at(self, solver, facts, target):
        """The undefined function that a branch to `target` calls under
        `facts` (its symbol's address, as the object's address table holds
        it or its @ha and @l halves build it, with the low two bits that a
        branch drops cleared: a function is made of words), or None."""
        for name, address in self.externals.items():
            address = z3.simplify(address & bv(~3))
            if name != GOT and (target.eq(address) or solver.valid(facts, target == address)):
                return name
        return None

    def table_entries(self):
        """Each entry of ld's tables that the proof reads: (its address, its
        word, "GOT" or "PLT", the symbol's name)."""
        got = self.global_offset_table() if self.got else None
        return [(got + o.value, w, "GOT", key[0]) for key, (o, w) in self.got.items()] + \
            [(self._plt_base(name, a) + o.value, w, "PLT", name)
             for (name, a), (o, w) in self.plt.items()]

    def table_word(self, facts, address, size, solver):
        """The word of a GOT or PLT entry that `address` names under
        `facts`, or None: ld's tables are no section of the object."""
        entries = self.table_entries()
        if not entries:
            return None
        model = solver.model(facts)
        for at, word, _, _ in entries:
            if model is not None and z3.is_true(model.eval(address == at, model_completion=True)) \
                    and solver.valid(facts, address == at):
                if size != 4:
                    raise Refused(f"a read of {size} bytes of a word that ld makes (GOT or PLT)")
                return word
        return None

    def pic_plt16(self):
        """Whether the object's PLT16 fields are the PIC form's, added to the
        GOT pointer (addis rT,rA,x@plt@ha with rA not 0), or the absolute
        form's (lis): decided by its high halves, else its low ones. Those
        of a call of the object's own, which ld makes nops, do not count."""
        if not hasattr(self, "_plt16_form"):
            forms = {}
            for r in self.elf.relocations:
                loc = self.code.get((r.section, r.offset & ~3))
                if r.type in PLT16 and isinstance(loc, Located) and loc.made is None:
                    forms.setdefault(r.type == "R_PPC_PLT16_LO", set()).add(loc.insn.ra != 0)
            form = forms.get(False) or forms.get(True)
            if not form:
                raise Refused("an inline PLT call with no PLT16 relocation")
            if len(form) != 1:
                raise Refused("PLT16 relocations of both the PIC form and the absolute form")
            self._plt16_form = form.pop()
        return self._plt16_form

    def _local_plt(self, r, loc, where):
        """A word of an inline PLT call of a local function of the object
        (GCC's -mlongcall): ld makes every such call direct, in an
        executable and in a shared library alike, since no other definition
        can take the name's place and no PLT entry is made for it. The word
        is taken as ld makes it, a nop, or for the PLTCALL bcctrl a bl of
        the function. A global function of the object is refused: a shared
        library's call of it may go through the PLT to another definition."""
        sym = r.symbol
        if (sym.bind, sym.type) != ("LOCAL", "FUNC") or not self.sections[sym.section].code:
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

    def _apply(self, r):
        if r.type == "R_PPC_NONE":
            return  # ld applies nothing, whatever the entry names
        sec = self.sections[r.section]
        where = f"{r.type} at {r.section}+{r.offset:#x} against {r.symbol.name}"
        if r.symbol.shndx != elfmod.SHN_UNDEF:
            self.section_of(r.symbol)
        at = r.offset & ~3
        if at + 4 > sec.size or sec.type == elfmod.SHT_NOBITS or (sec.code and (r.section, at) not in self.code):
            raise Refused(f"{where}: outside the words of {r.section}")
        self.patched.setdefault(r.section, []).append((at, at + 4))
        if sec.code:
            at = r.offset & ~3
            loc = self.code.get((r.section, at))
            if isinstance(loc, Unknown):
                raise Refused(f"{where}: on {not_modelled(r.section, at, loc)}")
            if (r.type in BRANCH24 and loc.insn.name == "b" or r.type in BRANCH14 and loc.insn.name == "bc") \
                    and r.offset == at and not loc.insn.aa:
                sym = r.symbol
                if sym.shndx == elfmod.SHN_UNDEF:
                    if r.type in BRANCH14:
                        raise Refused(f"{where}: a conditional branch out of the object")
                    loc.target = ("external", sym.name)
                    loc.plt = r.addend if r.type == "R_PPC_PLTREL24" else None
                else:
                    # PLTREL24's addend locates the GOT for a PLT stub, not the target.
                    addend = 0 if r.type == "R_PPC_PLTREL24" else r.addend
                    loc.target = ("code", sym.section, sym.value + addend)
                    loc.symbol = sym
                return
            if r.type in GOT16 and r.offset == at + 2 and loc.insn.form == "D":
                if r.addend:
                    # ld takes x+n@got as x@got+n: no entry holds x+n.
                    raise Refused(f"{where}: a GOT relocation with an addend")
                loc.imm16 = self.got_entry(r.symbol, r.type)
                return
            if r.type in PLT16 and r.offset == at + 2 and loc.insn.name in ("addis", "lwz", "addi"):
                # ld's value is the entry's address from the GOT pointer in a
                # shared library or PIE, which the PIC form adds to it (and in
                # an executable it makes the addis a lis of the address itself).
                if r.symbol.shndx != elfmod.SHN_UNDEF:
                    return self._local_plt(r, loc, where)
                loc.imm16 = self.plt_entry(r.symbol, r.addend).field(r.type)
                loc.direct = self.directs[r.symbol.name]
                return
            if r.type == "R_PPC_PLTSEQ" and r.offset == at and not loc.insn.is_branch and \
                    not (loc.insn.access and loc.insn.access.kind == "store"):
                if r.symbol.shndx != elfmod.SHN_UNDEF:
                    return self._local_plt(r, loc, where)
                self.plt_entry(r.symbol, r.addend)
                loc.direct = self.directs[r.symbol.name]
                return
            if r.type == "R_PPC_PLTCALL" and r.offset == at and loc.insn.name == "bcctr" and \
                    loc.insn.lk and loc.insn.bo & 0x14 == 0x14:
                if r.symbol.shndx != elfmod.SHN_UNDEF:
                    return self._local_plt(r, loc, where)
                self.plt_entry(r.symbol, r.addend)
                loc.plt_call = r.symbol.name
                return
            if r.type in FIELD16 and r.offset == at + 2 and loc.insn.form == "D":
                fn, relative = FIELD16[r.type]
                value = self.symbol_address(r.symbol) + r.addend
                if relative:
                    value = value - (self.base[r.section] + r.offset)
                loc.imm16 = z3.simplify(fn(value))
                return
            raise Refused(f"{where}: a relocation the proof does not know on {loc.insn}")
        if r.type == "R_PPC_ADDR32" and r.offset % 4 == 0:
            self.data_words[r.section, r.offset] = self.symbol_address(r.symbol) + r.addend
            return
        raise Refused(f"{where}: a data relocation the proof does not know")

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


class _Memory:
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
