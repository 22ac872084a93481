# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 2: the one decoder of 32-bit PowerPC instruction words in the tree.

decode(word) gives an Insn: the operation's name (the base mnemonic, with
no '.' or 'o' suffix but for andi./andis./addic., which have no other
form), its operands as fields, and what kind of memory access it makes.
A word whose operation, operand form or reserved bits the decoder does not
know raises Unknown, which names the operation where it can (`mnemonic`): it
is never guessed. The forms known are the user-level integer instructions
that compilers emit for 32-bit code, with the multiple-word load and store
(lmw, stmw); the hints and orderings that change no register and no byte
that a lone thread can see: the data cache touches (dcbt and dcbtst, with
any TH), dcbf, sync and lwsync (sync 1), eieio and isync; the traps that
never trap (tw and twi with TO 0); and the reads of the time base (mftb, and
mfspr of TBL or TBU), which give an arbitrary value. Floating point, string
loads, traps that may trap, system calls and the other cache and storage
controls are refused. Reserved bits that are set, and the invalid forms (a
load with update whose base is 0 or its target, lmw whose base is among the
registers that it loads, a 64-bit compare), are refused, whether qemu
refuses them or runs them.
"""
from dataclasses import dataclass


class Unknown(Exception):
    """A word that the decoder does not know; `mnemonic` names its
    operation where the word's opcode says what it is, else its opcode."""

    def __init__(self, message, mnemonic):
        super().__init__(message)
        self.mnemonic = mnemonic


def _sext(value, bits):
    return value - (1 << bits) if value & (1 << (bits - 1)) else value


@dataclass(frozen=True)
class Access:
    """A memory access: load or store, its width in bytes, whether a load
    extends the sign (lha), whether it updates rA, whether rB is the index;
    `multiple` for lmw and stmw, one word for each register from rT to r31,
    at ascending addresses."""
    kind: str
    size: int
    signed: bool = False
    update: bool = False
    indexed: bool = False
    multiple: bool = False


@dataclass(frozen=True)
class Insn:
    word: int
    name: str
    form: str  # D, DS-like variants: D, I, B, XL, X, XO, M, XFX
    rt: int = 0  # also rS, BO (bc), crfD << 2 (compares keep crf)
    ra: int = 0  # also BI
    rb: int = 0  # also SH (rlw*, srawi), BB
    imm: int = 0  # SI/UI/D, sign-extended where the operation extends it
    disp: int = 0  # branch displacement (LI or BD), sign-extended
    aa: bool = False
    lk: bool = False
    rc: bool = False
    oe: bool = False
    crf: int = 0  # compares, mcrf: the target field
    crfs: int = 0  # mcrf: the source field
    mb: int = 0
    me: int = 0
    spr: int = 0
    crm: int = 0
    access: Access = None

    @property
    def mnemonic(self):
        if self.is_branch:  # the link bit and the absolute bit are part of the name
            return self.name + ("l" if self.lk else "") + ("a" if self.aa else "")
        return self.name + ("o" if self.oe else "") + ("." if self.rc and not self.name.endswith(".") else "")

    @property
    def is_branch(self):
        return self.name in ("b", "bc", "bclr", "bcctr")

    @property
    def bo(self):
        return self.rt

    @property
    def bi(self):
        return self.ra

    def registers(self):
        """The registers that lmw loads or stmw stores: rT to r31."""
        return set(range(self.rt, 32)) if self.access.multiple else {self.rt}

    def writes_gpr(self):
        """The GPRs that the operation writes."""
        if self.access:
            out = self.registers() if self.access.kind == "load" else set()
            return out | ({self.ra} if self.access.update else set())
        if self.name in _WRITES_RT:
            return {self.rt}
        if self.name in _WRITES_RA:
            return {self.ra}
        return set()

    def reads_gpr(self):
        """The GPRs that the operation reads."""
        if self.access:
            out = {self.ra} - {0} if not self.access.update else {self.ra}
            out |= {self.rb} if self.access.indexed else set()
            return out | (self.registers() if self.access.kind == "store" else set())
        if self.name in _WRITES_RA:
            out = {self.rt}
            if self.form == "X" and self.name not in ("srawi", "cntlzw", "extsb", "extsh"):
                out.add(self.rb)
            if self.name == "rlwnm":
                out.add(self.rb)
            if self.name == "rlwimi":
                out.add(self.ra)
            return out
        if self.name in ("addi", "addis"):
            return {self.ra} - {0}
        if self.form == "D" or self.name in ("cmpi", "cmpli"):
            return {self.ra}
        if self.form == "XO" or self.name in ("cmp", "cmpl"):
            return {self.ra, self.rb} if self.name not in ("addze", "addme", "subfze", "subfme", "neg") else {self.ra}
        if self.name in ("mtspr", "mtcrf"):
            return {self.rt}
        if self.name in TOUCH_NAMES:
            return ({self.ra} - {0}) | {self.rb}
        if self.name == "tw":
            return {self.ra, self.rb}
        if self.name == "twi":
            return {self.ra}
        return set()

    def __str__(self):
        return f"{self.mnemonic} {_operands(self)}".strip()


_WRITES_RT = {"addi", "addis", "addic", "addic.", "subfic", "mulli", "add", "addc", "adde",
              "addze", "addme", "subf", "subfc", "subfe", "subfze", "subfme", "neg", "mullw",
              "mulhw", "mulhwu", "mfspr", "mfcr", "mftb"}
_WRITES_RA = {"ori", "oris", "xori", "xoris", "andi.", "andis.", "and", "andc", "or", "orc",
              "xor", "nor", "nand", "eqv", "slw", "srw", "sraw", "srawi", "cntlzw", "extsb",
              "extsh", "rlwinm", "rlwnm", "rlwimi"}

# Primary opcodes of D-form operations: name, whether the immediate is
# signed, and for loads and stores the access.
_D = {
    7: ("mulli", True), 8: ("subfic", True), 12: ("addic", True), 13: ("addic.", True),
    14: ("addi", True), 15: ("addis", True), 24: ("ori", False), 25: ("oris", False),
    26: ("xori", False), 27: ("xoris", False), 28: ("andi.", False), 29: ("andis.", False),
}
_D_MEM = {
    32: ("lwz", Access("load", 4)), 33: ("lwzu", Access("load", 4, update=True)),
    34: ("lbz", Access("load", 1)), 35: ("lbzu", Access("load", 1, update=True)),
    40: ("lhz", Access("load", 2)), 41: ("lhzu", Access("load", 2, update=True)),
    42: ("lha", Access("load", 2, signed=True)), 43: ("lhau", Access("load", 2, True, True)),
    36: ("stw", Access("store", 4)), 37: ("stwu", Access("store", 4, update=True)),
    38: ("stb", Access("store", 1)), 39: ("stbu", Access("store", 1, update=True)),
    44: ("sth", Access("store", 2)), 45: ("sthu", Access("store", 2, update=True)),
}
# lmw and stmw: rT (rS) to r31, a word each.
_D_MULTIPLE = {46: ("lmw", Access("load", 4, multiple=True)),
               47: ("stmw", Access("store", 4, multiple=True))}
# Opcode 31, X-form, by the 10-bit extended opcode: name, Rc allowed, the
# operand shape ("rs_ra_rb": rA = rS op rB; "rs_ra": rA = op rS, rB 0;
# "rs_ra_sh": srawi; "cmp"; "spr"; "mfcr"; "mtcrf"; "mem").
_X31 = {
    0: ("cmp", False, "cmp"), 32: ("cmpl", False, "cmp"),
    28: ("and", True, "rs_ra_rb"), 60: ("andc", True, "rs_ra_rb"), 444: ("or", True, "rs_ra_rb"),
    412: ("orc", True, "rs_ra_rb"), 316: ("xor", True, "rs_ra_rb"), 124: ("nor", True, "rs_ra_rb"),
    476: ("nand", True, "rs_ra_rb"), 284: ("eqv", True, "rs_ra_rb"), 24: ("slw", True, "rs_ra_rb"),
    536: ("srw", True, "rs_ra_rb"), 792: ("sraw", True, "rs_ra_rb"),
    824: ("srawi", True, "rs_ra_sh"), 26: ("cntlzw", True, "rs_ra"),
    954: ("extsb", True, "rs_ra"), 922: ("extsh", True, "rs_ra"),
    339: ("mfspr", False, "spr"), 467: ("mtspr", False, "spr"),
    19: ("mfcr", False, "mfcr"), 144: ("mtcrf", False, "mtcrf"),
}
_X31_MEM = {
    23: ("lwzx", Access("load", 4, indexed=True)),
    55: ("lwzux", Access("load", 4, update=True, indexed=True)),
    87: ("lbzx", Access("load", 1, indexed=True)),
    119: ("lbzux", Access("load", 1, update=True, indexed=True)),
    279: ("lhzx", Access("load", 2, indexed=True)),
    311: ("lhzux", Access("load", 2, update=True, indexed=True)),
    343: ("lhax", Access("load", 2, signed=True, indexed=True)),
    375: ("lhaux", Access("load", 2, True, True, True)),
    151: ("stwx", Access("store", 4, indexed=True)),
    183: ("stwux", Access("store", 4, update=True, indexed=True)),
    215: ("stbx", Access("store", 1, indexed=True)),
    247: ("stbux", Access("store", 1, update=True, indexed=True)),
    407: ("sthx", Access("store", 2, indexed=True)),
    439: ("sthux", Access("store", 2, update=True, indexed=True)),
}
# Opcode 31, XO-form, by the 9-bit extended opcode: name, OE allowed,
# whether rB is an operand.
_XO31 = {
    266: ("add", True, True), 10: ("addc", True, True), 138: ("adde", True, True),
    202: ("addze", True, False), 234: ("addme", True, False), 40: ("subf", True, True),
    8: ("subfc", True, True), 136: ("subfe", True, True), 200: ("subfze", True, False),
    232: ("subfme", True, False), 104: ("neg", True, False), 235: ("mullw", True, True),
    75: ("mulhw", False, True), 11: ("mulhwu", False, True),
}
# Opcode 31's data cache hints, by the 10-bit extended opcode: each names an
# address and changes no register or byte of memory. dcbt and dcbtst take
# any TH (bits 6-10), which says only how far ahead to fetch; dcbf's bits
# 6-10 must be 0 (its L forms are not 32-bit code).
_TOUCHES = {278: "dcbt", 246: "dcbtst", 86: "dcbf"}
TOUCH_NAMES = set(_TOUCHES.values())
_TOUCHES_TH = {"dcbt", "dcbtst"}
SYNC_WORD = 0x7C0004AC  # sync, L 0
SYNC_NAMES = {0: "sync", 1: "lwsync"}  # by L: ptesync (2) is not user-level code
EIEIO_WORD, ISYNC_WORD = 0x7C0006AC, 0x4C00012C
# Operations that change nothing that the contract speaks of: orderings and
# traps that never trap.
ORDERINGS = {"sync", "lwsync", "eieio", "isync"}
TW_XO, MFTB_XO = 4, 371
_XL19_CR = {257: "crand", 449: "cror", 193: "crxor", 225: "crnand", 33: "crnor",
            289: "creqv", 129: "crandc", 417: "crorc"}
SPR_XER, SPR_LR, SPR_CTR = 1, 8, 9
SPRS = {SPR_XER: "xer", SPR_LR: "lr", SPR_CTR: "ctr"}
# The time base, which mftb and mfspr read (and only a supervisor writes):
# a value that the routine cannot know.
TIME_BASE = {268: "tbl", 269: "tbu"}

# Names of the operations that the decoder does not know, for its refusals:
# by primary opcode, and opcode 31's by extended opcode.
_UNKNOWN_PRIMARY = {2: "tdi", 3: "twi", 4: "vector or SPE operation", 17: "sc",
                    30: "64-bit rotate", 48: "lfs", 49: "lfsu", 50: "lfd", 51: "lfdu",
                    52: "stfs", 53: "stfsu", 54: "stfd", 55: "stfdu", 58: "ld",
                    59: "floating-point operation", 62: "std", 63: "floating-point operation"}
_UNKNOWN_63 = {72: "fmr", 40: "fneg", 264: "fabs", 136: "fnabs", 0: "fcmpu", 32: "fcmpo",
               12: "frsp", 14: "fctiw", 15: "fctiwz", 583: "mffs", 711: "mtfsf"}
_UNKNOWN_31 = {4: "tw", 68: "td", 20: "lwarx", 150: "stwcx.", 597: "lswi", 533: "lswx",
               725: "stswi", 661: "stswx", 534: "lwbrx", 662: "stwbrx", 790: "lhbrx",
               918: "sthbrx", 54: "dcbst", 470: "dcbi", 1014: "dcbz", 982: "icbi",
               758: "dcba", 83: "mfmsr", 146: "mtmsr", 210: "mtsr", 595: "mfsr",
               371: "mftb", 339: "mfspr", 467: "mtspr", 491: "divw", 459: "divwu",
               598: "sync", 854: "eieio", 310: "eciwx", 438: "ecowx", 306: "tlbie",
               566: "tlbsync", 535: "lfsx", 599: "lfdx", 663: "stfsx", 727: "stfdx",
               21: "ldx", 149: "stdx", 58: "cntlzd", 986: "extsw", 19: "mfcr", 144: "mtcrf"}
_UNKNOWN_19 = {150: "isync", 50: "rfi", 18: "rfid", 16: "bclr", 528: "bcctr", 0: "mcrf"}


def unknown_mnemonic(word):
    """A name for a word's operation, from its opcode alone."""
    op = word >> 26
    if op in _D_MEM or op in _D_MULTIPLE:
        return {**_D_MEM, **_D_MULTIPLE}[op][0]
    xo10 = (word >> 1) & 0x3FF
    if op == 31:
        name = _UNKNOWN_31.get(xo10) or _UNKNOWN_31.get(xo10 & 0x1FF)
        return name or f"opcode 31, extended opcode {xo10}"
    if op == 63:
        return _UNKNOWN_63.get(xo10) or _UNKNOWN_63.get(xo10 & 0x1F) or _UNKNOWN_PRIMARY[op]
    if op == 19:
        return _UNKNOWN_19.get(xo10, f"opcode 19, extended opcode {xo10}")
    return _UNKNOWN_PRIMARY.get(op, f"primary opcode {op}")


def _refuse(word, why, name=None):
    raise Unknown(f"{word:08x}: {why}", name or unknown_mnemonic(word))


def _refuse_invalid_update(word, name, acc, ra, rt):
    if acc.update and (ra == 0 or (acc.kind == "load" and ra == rt)):
        _refuse(word, f"{name} with rA {ra} and rT {rt}: an invalid form", name)


def _refuse_wide_compare(word, name):
    if word & 0x00600000:
        _refuse(word, "a compare with reserved bit 9 or L set (64-bit compares are not 32-bit code)", name)


def decode(word):
    word &= 0xFFFFFFFF
    op = word >> 26
    rt, ra, rb = (word >> 21) & 31, (word >> 16) & 31, (word >> 11) & 31
    low16 = word & 0xFFFF
    rc = bool(word & 1)
    if op in _D:
        name, signed = _D[op]
        return Insn(word, name, "D", rt=rt, ra=ra, imm=_sext(low16, 16) if signed else low16)
    if op in _D_MEM:
        name, acc = _D_MEM[op]
        _refuse_invalid_update(word, name, acc, ra, rt)
        return Insn(word, name, "D", rt=rt, ra=ra, imm=_sext(low16, 16), access=acc)
    if op in _D_MULTIPLE:
        name, acc = _D_MULTIPLE[op]
        if acc.kind == "load" and ra >= rt:
            _refuse(word, f"lmw with rA {ra} among the registers loaded, r{rt} to r31: an invalid form")
        return Insn(word, name, "D", rt=rt, ra=ra, imm=_sext(low16, 16), access=acc)
    if op in (10, 11):
        _refuse_wide_compare(word, "cmpli" if op == 10 else "cmpi")
        return Insn(word, "cmpli" if op == 10 else "cmpi", "D", rt=rt, ra=ra,
                    imm=low16 if op == 10 else _sext(low16, 16), crf=rt >> 2)
    if op == 18:
        return Insn(word, "b", "I", disp=_sext(word & 0x03FFFFFC, 26),
                    aa=bool(word & 2), lk=bool(word & 1))
    if op == 3:
        if rt:
            _refuse(word, f"twi with TO {rt}: a trap that may trap", "twi")
        return Insn(word, "twi", "D", rt=rt, ra=ra, imm=_sext(low16, 16))
    if op == 16:
        return Insn(word, "bc", "B", rt=rt, ra=ra, disp=_sext(word & 0xFFFC, 16),
                    aa=bool(word & 2), lk=bool(word & 1))
    if op == 19:
        xo = (word >> 1) & 0x3FF
        if xo in (16, 528):
            if rb != 0:
                _refuse(word, "a branch to LR or CTR with bits 16-20 set")
            if xo == 528 and not rt & 4:
                _refuse(word, "bcctr that decrements CTR: an invalid form")
            return Insn(word, "bclr" if xo == 16 else "bcctr", "XL", rt=rt, ra=ra,
                        lk=bool(word & 1))
        if xo == ISYNC_WORD >> 1 & 0x3FF:
            if word != ISYNC_WORD:
                _refuse(word, "isync with reserved bits set", "isync")
            return Insn(word, "isync", "XL")
        if xo in _XL19_CR:
            if rc:
                _refuse(word, "a condition-register operation with bit 31 set", _XL19_CR[xo])
            return Insn(word, _XL19_CR[xo], "XL", rt=rt, ra=ra, rb=rb)
        if xo == 0:
            if word & 0x0063F801:
                _refuse(word, "mcrf with reserved bits set")
            return Insn(word, "mcrf", "XL", crf=rt >> 2, crfs=ra >> 2)
        _refuse(word, f"opcode 19, extended opcode {xo}")
    if op in (20, 21, 23):
        name = {20: "rlwimi", 21: "rlwinm", 23: "rlwnm"}[op]
        return Insn(word, name, "M", rt=rt, ra=ra, rb=rb, mb=(word >> 6) & 31,
                    me=(word >> 1) & 31, rc=rc)
    if op == 31:
        return _decode31(word, rt, ra, rb, rc)
    _refuse(word, f"primary opcode {op}")


def _decode31(word, rt, ra, rb, rc):
    xo10 = (word >> 1) & 0x3FF
    if xo10 in _X31_MEM:
        name, acc = _X31_MEM[xo10]
        if rc:
            _refuse(word, f"{name} with bit 31 set", name)
        _refuse_invalid_update(word, name, acc, ra, rt)
        return Insn(word, name, "X", rt=rt, ra=ra, rb=rb, access=acc)
    if xo10 in _TOUCHES:
        name = _TOUCHES[xo10]
        if rc or (rt and name not in _TOUCHES_TH):
            _refuse(word, f"{name} with bits 6-10 or bit 31 set", name)
        return Insn(word, name, "X", rt=rt, ra=ra, rb=rb)
    if xo10 == SYNC_WORD >> 1 & 0x3FF:
        level = rt & 3
        if word & ~(3 << 21) != SYNC_WORD or level not in SYNC_NAMES:
            _refuse(word, f"sync with L {level} or reserved bits set (ptesync is not user-level code)", "sync")
        return Insn(word, SYNC_NAMES[level], "X", rt=level)
    if xo10 == EIEIO_WORD >> 1 & 0x3FF:
        if word != EIEIO_WORD:
            _refuse(word, "eieio with reserved bits set", "eieio")
        return Insn(word, "eieio", "X")
    if xo10 == TW_XO:
        if rc:
            _refuse(word, "tw with bit 31 set", "tw")
        if rt:
            _refuse(word, f"tw with TO {rt}: a trap that may trap", "tw")
        return Insn(word, "tw", "X", rt=rt, ra=ra, rb=rb)
    if xo10 == MFTB_XO:
        tbr = ((word >> 16) & 31) | (((word >> 11) & 31) << 5)
        if rc or tbr not in TIME_BASE:
            _refuse(word, f"mftb of TBR {tbr} or with bit 31 set", "mftb")
        return Insn(word, "mftb", "XFX", rt=rt, spr=tbr)
    if xo10 in _X31:
        name, rc_ok, shape = _X31[xo10]
        if rc and not rc_ok:
            _refuse(word, f"{name} with bit 31 set", name)
        if shape == "cmp":
            _refuse_wide_compare(word, name)
            return Insn(word, name, "X", rt=rt, ra=ra, rb=rb, crf=rt >> 2)
        if shape == "rs_ra" and rb:
            _refuse(word, f"{name} with rB set", name)
        if shape == "spr":
            spr = ((word >> 16) & 31) | (((word >> 11) & 31) << 5)
            if spr not in SPRS and not (name == "mfspr" and spr in TIME_BASE):
                _refuse(word, f"{name} of SPR {spr}", name)
            return Insn(word, name, "XFX", rt=rt, spr=spr)
        if shape == "mfcr":
            if word & 0x001FF800:
                _refuse(word, "mfcr with bits 11-20 set (mfocrf is not known)")
            return Insn(word, name, "XFX", rt=rt)
        if shape == "mtcrf":
            if word & 0x00100800:
                _refuse(word, "mtcrf with bit 11 or 20 set (mtocrf is not known)")
            return Insn(word, name, "XFX", rt=rt, crm=(word >> 12) & 0xFF)
        return Insn(word, name, "X", rt=rt, ra=ra, rb=rb, rc=rc)
    xo9 = xo10 & 0x1FF
    if xo9 in _XO31:
        name, oe_ok, takes_rb = _XO31[xo9]
        oe = bool(word & 0x400)
        if oe and not oe_ok:
            _refuse(word, f"{name} with OE set", name)
        if not takes_rb and rb:
            _refuse(word, f"{name} with rB set", name)
        return Insn(word, name, "XO", rt=rt, ra=ra, rb=rb, rc=rc, oe=oe)
    _refuse(word, f"opcode 31, extended opcode {xo10}")


def _operands(i):
    r = lambda n: f"r{n}"
    if i.access:
        if i.access.indexed:
            return f"{r(i.rt)},{r(i.ra)},{r(i.rb)}"
        return f"{r(i.rt)},{i.imm}({r(i.ra)})"
    if i.name in TOUCH_NAMES:
        out = f"{i.ra},{r(i.rb)}" if i.ra == 0 else f"{r(i.ra)},{r(i.rb)}"
        return out + (f",{i.rt}" if i.rt else "")
    if i.name in ORDERINGS:
        return ""
    if i.name == "tw":
        return f"{i.rt},{r(i.ra)},{r(i.rb)}"
    if i.name == "twi":
        return f"{i.rt},{r(i.ra)},{i.imm}"
    if i.name == "mftb":
        return f"{r(i.rt)},{TIME_BASE[i.spr]}"
    if i.name in ("cmpi", "cmpli"):
        return f"cr{i.crf},{r(i.ra)},{i.imm}"
    if i.name in ("cmp", "cmpl"):
        return f"cr{i.crf},{r(i.ra)},{r(i.rb)}"
    if i.name == "b":
        return f"{i.disp:+#x}" + (" (absolute)" if i.aa else "")
    if i.name == "bc":
        return f"{i.bo},{i.bi},{i.disp:+#x}" + (" (absolute)" if i.aa else "")
    if i.name in ("bclr", "bcctr"):
        return f"{i.bo},{i.bi}"
    if i.name in _XL19_CR.values():
        return f"{i.rt},{i.ra},{i.rb}"
    if i.name == "mcrf":
        return f"cr{i.crf},cr{i.crfs}"
    if i.form == "M":
        third = r(i.rb) if i.name == "rlwnm" else str(i.rb)
        return f"{r(i.ra)},{r(i.rt)},{third},{i.mb},{i.me}"
    if i.name in ("mfspr", "mtspr"):
        return f"{r(i.rt)},{SPRS.get(i.spr) or TIME_BASE[i.spr]}"
    if i.name == "mfcr":
        return r(i.rt)
    if i.name == "mtcrf":
        return f"{i.crm:#x},{r(i.rt)}"
    if i.name in _WRITES_RA:
        if i.form == "D":
            return f"{r(i.ra)},{r(i.rt)},{i.imm:#x}"
        if i.name == "srawi":
            return f"{r(i.ra)},{r(i.rt)},{i.rb}"
        if i.name in ("cntlzw", "extsb", "extsh"):
            return f"{r(i.ra)},{r(i.rt)}"
        return f"{r(i.ra)},{r(i.rt)},{r(i.rb)}"
    if i.form == "D":
        return f"{r(i.rt)},{r(i.ra)},{i.imm}"
    if i.name in ("addze", "addme", "subfze", "subfme", "neg"):
        return f"{r(i.rt)},{r(i.ra)}"
    return f"{r(i.rt)},{r(i.ra)},{r(i.rb)}"


def decode_words(words):
    """[(offset, Insn)] of (offset, word) pairs; a word that the decoder
    does not know stands as its Unknown, for the caller to refuse if it
    matters there."""
    out = []
    for offset, word in words:
        try:
            out.append((offset, decode(word)))
        except Unknown as e:
            out.append((offset, e))
    return out


# Encoders for the forms that the tests plant into objects.
def encode_d(op, rt, ra, imm):
    return (op << 26) | (rt << 21) | (ra << 16) | (imm & 0xFFFF)


NOP = encode_d(24, 0, 0, 0)
BLR = 0x4E800020  # bclr 20,0: a return
BL = 18 << 26 | 1  # b with LK: a call, its displacement apart
BCTR, MTLR = 0x4E800420, 0x7C0803A6  # bcctr 20,0; mtspr LR,r0
MR = 0x7C000378  # or rA,rS,rS (mr): rS in bits 6-10 and 16-20, rA in 11-15
FMR = 0xFC000090  # fmr f0,f0, which the decoder refuses
MFCR_R12, BCL_NEXT = (31 << 26) | (12 << 21) | (19 << 1), 0x429F0005  # mfcr r12; bcl 20,31,.+4


def with_imm(word, imm):
    """The word with its 16-bit immediate (or displacement) replaced."""
    return (word & ~0xFFFF) | (imm & 0xFFFF)


def with_disp(word, disp):
    """A conditional branch's word with its displacement replaced."""
    return (word & ~0xFFFC) | (disp & 0xFFFC)


def branch(disp):
    """b: an unconditional branch by disp bytes."""
    return 0x48000000 | (disp & 0x03FFFFFC)


def beq(crf, branch_word):
    """A beq on crf to where an island's `b` (branch_word) goes, from the same word."""
    return (16 << 26) | (12 << 21) | ((4 * crf + 2) << 16) | (branch_word & 0xFFFC)


def cmpwi(crf, ra, imm):
    return (11 << 26) | (crf << 23) | (ra << 16) | (imm & 0xFFFF)


def mr(dest, src):
    return MR | (src << 21) | (dest << 16) | (src << 11)


def mr_dot(dest, src):
    """mr. (or. rA,rS,rS): a copy that also sets CR0 from it."""
    return mr(dest, src) | 1


def subf(rd, ra, rb):
    return (31 << 26) | (rd << 21) | (ra << 16) | (rb << 11) | (40 << 1)


def rlwinm(ra, rs, sh, mb, me):
    return (21 << 26) | (rs << 21) | (ra << 16) | (sh << 11) | (mb << 6) | (me << 1)


def clrlwi(ra, rs, n):
    return rlwinm(ra, rs, 0, n, 31)


def crclr(bit):
    """crxor bit,bit,bit."""
    return (19 << 26) | (bit << 21) | (bit << 16) | (bit << 11) | (193 << 1)


def spr(op, reg, number):
    """mfspr (op 339) or mtspr (467) of reg."""
    return (31 << 26) | (reg << 21) | ((number & 31) << 16) | ((number >> 5) << 11) | (op << 1)


def mfxer(rt):
    return spr(339, rt, SPR_XER)

# Every load and store by name, with its access.
ACCESSES = {name: acc for name, acc in
            list(_D_MEM.values()) + list(_D_MULTIPLE.values()) + list(_X31_MEM.values())}


def operation_words():
    """One word of every operation form that the decoder knows (each
    operation, with Rc and OE where they apply), operands zero but for
    those that a valid form needs."""
    words = []
    for op in list(_D) + list(_D_MEM):
        words.append(encode_d(op, 3, 4, 8))
    words += [encode_d(op, 28, 1, -16) for op in _D_MULTIPLE]
    words += [encode_d(10, 0, 4, 8), encode_d(11, 0, 4, 8)]
    words += [18 << 26 | 8, 18 << 26 | 9, 16 << 26 | 12 << 21 | 2 << 16 | 8,
              16 << 26 | 12 << 21 | 2 << 16 | 9]
    for xo, lk in ((16, 0), (16, 1), (528, 0), (528, 1)):
        words.append(19 << 26 | 20 << 21 | xo << 1 | lk)
    words += [19 << 26 | 6 << 21 | 6 << 16 | 6 << 11 | xo << 1 for xo in _XL19_CR]
    words.append(19 << 26 | 1 << 23 | 2 << 18)
    for op in (20, 21, 23):
        for rc in (0, 1):
            words.append(op << 26 | 3 << 21 | 4 << 16 | 5 << 11 | 3 << 6 | 28 << 1 | rc)
    for xo, (name, rc_ok, shape) in _X31.items():
        for rc in ((0, 1) if rc_ok else (0,)):
            w = 31 << 26 | xo << 1 | rc
            if shape == "spr":
                for spr in SPRS:
                    words.append(w | 3 << 21 | (spr & 31) << 16 | (spr >> 5) << 11)
                continue
            if shape == "mtcrf":
                w |= 0xFF << 12
            if shape in ("rs_ra_rb", "cmp", "rs_ra_sh"):
                w |= 5 << 11
            words.append(w | 3 << 21 | 4 << 16 if shape not in ("mfcr", "mtcrf") else w | 3 << 21)
    for xo in _X31_MEM:
        words.append(31 << 26 | 3 << 21 | 4 << 16 | 5 << 11 | xo << 1)
    words += [31 << 26 | 4 << 16 | 5 << 11 | xo << 1 for xo in _TOUCHES]
    words += [31 << 26 | 8 << 21 | 4 << 16 | 5 << 11 | xo << 1 for xo, n in _TOUCHES.items()
              if n in _TOUCHES_TH]
    words += [SYNC_WORD | level << 21 for level in SYNC_NAMES] + [EIEIO_WORD, ISYNC_WORD]
    words += [31 << 26 | 4 << 16 | 5 << 11 | TW_XO << 1, encode_d(3, 0, 4, 8)]
    for tbr in TIME_BASE:
        field = (tbr & 31) << 16 | (tbr >> 5) << 11
        words += [31 << 26 | 3 << 21 | field | MFTB_XO << 1, 31 << 26 | 3 << 21 | field | 339 << 1]
    for xo, (name, oe_ok, takes_rb) in _XO31.items():
        for oe in ((0, 1) if oe_ok else (0,)):
            for rc in (0, 1):
                words.append(31 << 26 | 3 << 21 | 4 << 16 | (5 << 11 if takes_rb else 0)
                             | oe << 10 | xo << 1 | rc)
    return words
