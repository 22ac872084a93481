# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 3: what each decoded operation does to the machine, as z3 terms.

A Machine holds every user-level register that a decoded operation can
read or write: 32 GPRs and LR, CTR (32-bit bit-vectors), the 32 CR bits
(Booleans; CR bit 0 is the most significant, as the architecture numbers
it) and all 32 bits of XER. step() applies one
operation at the current instruction address `cia` and returns its Flow:
whether a branch is taken (a Boolean, or None for no branch) and where to
(a term). Memory goes through the caller's `memory`, with load(address,
size), store(address, size, value) and aligned(address, size), whether an
address is known to be a multiple of size; the semantics never know which
question is being asked, nor what memory holds.

A relocated instruction takes its 16-bit immediate from `imm16`, a term
that the linker would have put in the field.

SEMANTICS maps each operation's name to its function, so that a test can
plant a fault in one of them and watch the cross-check against qemu fail.
"""
import itertools

import z3

from ppc.decode import ACCESSES, ORDERINGS, SPRS, TIME_BASE

W = 32
MASK = 0xFFFFFFFF
XER_REST = 29  # XER's bits below SO, OV and CA
# Bits 12 and 13 (0x000C0000), which 64-bit machines give OV32 and CA32, are
# not held by a 32-bit one: after mtxer, mfxer reads them as 0, as qemu does.
XER_UNHELD = 0x000C0000


def bv(value, bits=W):
    return z3.BitVecVal(value & ((1 << bits) - 1), bits)


class Machine:
    """The registers. XER is held as its three flag bits, SO, OV and CA
    (Booleans, which the compares and the carries read), and `xer_rest`, its
    other 29 bits (bits 3 to 31: the byte count and the bits that the 32-bit
    architecture reserves, all of which mtxer writes and mfxer reads back);
    a concrete state that gives only the flags has the rest 0."""

    def __init__(self, gpr, cr, so, ov, ca, lr, ctr, xer_rest=None):
        self.gpr, self.cr = list(gpr), list(cr)
        self.so, self.ov, self.ca, self.lr, self.ctr = so, ov, ca, lr, ctr
        self.xer_rest = bv(0, XER_REST) if xer_rest is None else xer_rest

    @classmethod
    def fresh(cls, tag):
        return cls([z3.BitVec(f"{tag}r{i}", W) for i in range(32)],
                   [z3.Bool(f"{tag}cr{i}") for i in range(32)],
                   z3.Bool(f"{tag}so"), z3.Bool(f"{tag}ov"), z3.Bool(f"{tag}ca"),
                   z3.BitVec(f"{tag}lr", W), z3.BitVec(f"{tag}ctr", W),
                   z3.BitVec(f"{tag}xer", XER_REST))

    def copy(self):
        return Machine(self.gpr, self.cr, self.so, self.ov, self.ca, self.lr, self.ctr,
                       self.xer_rest)

    def slots(self):
        """(name, term) of every register: r0 to r31, cr0 to cr31, so, ov,
        ca, xer (the rest of XER), lr and ctr."""
        return [(f"r{i}", v) for i, v in enumerate(self.gpr)] + \
            [(f"cr{i}", v) for i, v in enumerate(self.cr)] + \
            [("so", self.so), ("ov", self.ov), ("ca", self.ca), ("xer", self.xer_rest),
             ("lr", self.lr), ("ctr", self.ctr)]

    @classmethod
    def from_slots(cls, values):
        """The Machine whose registers are `values`, a term for each name of slots()."""
        return cls([values[f"r{i}"] for i in range(32)], [values[f"cr{i}"] for i in range(32)],
                   values["so"], values["ov"], values["ca"], values["lr"], values["ctr"],
                   values["xer"])

    def cr_word(self):
        return z3.Concat(*[z3.If(b, bv(1, 1), bv(0, 1)) for b in self.cr])

    def set_cr_word(self, word, mask=MASK):
        for i in range(32):
            if mask >> (31 - i) & 1:
                self.cr[i] = z3.Extract(31 - i, 31 - i, word) == 1

    def xer_word(self):
        bit = lambda b: z3.If(b, bv(1, 1), bv(0, 1))
        return z3.Concat(bit(self.so), bit(self.ov), bit(self.ca), self.xer_rest)

    def set_xer_word(self, word):
        self.so = z3.Extract(31, 31, word) == 1
        self.ov = z3.Extract(30, 30, word) == 1
        self.ca = z3.Extract(29, 29, word) == 1
        self.xer_rest = z3.Extract(XER_REST - 1, 0, word & bv(~XER_UNHELD))


class Flow:
    def __init__(self, taken=None, target=None):
        self.taken, self.target = taken, target


class Unsupported(Exception):
    pass


def _ra0(m, i):
    return bv(0) if i.ra == 0 else m.gpr[i.ra]


def _imm(i, imm16, signed=True):
    if imm16 is not None:
        return z3.SignExt(16, imm16) if signed else z3.ZeroExt(16, imm16)
    return bv(i.imm)


def _plus_imm(a, i, imm16):
    """a + the immediate. Where the immediate is a relocated low half,
    @l, of a value v and a holds the high-adjusted half of the same v,
    @ha, shifted up (addis, then addi or a load: a pointer built from its
    halves), the sum is a + v with that half taken out, which it equals:
    (v + 0x8000) with its low half cleared, plus the low half of v
    sign-extended, is v. The term then names the address itself, where
    the halves would leave the solver to find it. The identity holds for
    the low half sign-extended alone, which _imm() decides."""
    ext = _imm(i, imm16)
    if imm16 is not None and z3.is_app_of(a, z3.Z3_OP_BADD) and \
            z3.is_app_of(ext, z3.Z3_OP_SIGN_EXT) and ext.arg(0).eq(imm16):
        args = a.children()
        for j, x in enumerate(args):
            if z3.is_app_of(x, z3.Z3_OP_CONCAT) and x.num_args() == 2 and x.arg(1).eq(bv(0, 16)) and \
                    z3.is_app_of(x.arg(0), z3.Z3_OP_EXTRACT) and x.arg(0).params() == [31, 16]:
                v = z3.simplify(x.arg(0).arg(0) - 0x8000)
                if z3.simplify(z3.Extract(15, 0, v)).eq(imm16):
                    return z3.Sum(args[:j] + args[j + 1:] + [v])
    return a + ext


def _set_cr_field(m, f, lt, gt, eq):
    m.cr[4 * f:4 * f + 4] = [lt, gt, eq, m.so]


def _record(m, value):
    _set_cr_field(m, 0, value < 0, value > 0, value == 0)


def _carry(a, b, cin=None):
    """The carry out of a + b (+ cin), 32 bits."""
    s = z3.ZeroExt(1, a) + z3.ZeroExt(1, b)
    if cin is not None:
        s = s + z3.If(cin, bv(1, 33), bv(0, 33))
    return z3.Extract(32, 32, s) == 1


def _overflow(a, b, result):
    """Signed overflow of result = a + b."""
    return z3.And((a < 0) == (b < 0), (result < 0) != (a < 0))


def _finish(m, i, value, ov=None):
    if i.oe:
        m.ov = ov
        m.so = z3.Or(m.so, ov)
    if i.rc:
        _record(m, value)


# -- arithmetic, D-form
def s_addi(m, i, imm16, mem, cia):
    m.gpr[i.rt] = _plus_imm(_ra0(m, i), i, imm16)


def s_addis(m, i, imm16, mem, cia):
    shifted = z3.Concat(imm16, bv(0, 16)) if imm16 is not None else bv(i.imm << 16)
    m.gpr[i.rt] = _ra0(m, i) + shifted


def s_addic(m, i, imm16, mem, cia):
    a, b = m.gpr[i.ra], _imm(i, imm16)
    m.gpr[i.rt] = a + b
    m.ca = _carry(a, b)
    if i.name == "addic.":
        _record(m, m.gpr[i.rt])


def s_subfic(m, i, imm16, mem, cia):
    a, b = ~m.gpr[i.ra], _imm(i, imm16)
    m.gpr[i.rt] = a + b + 1
    m.ca = _carry(a, b, z3.BoolVal(True))


def s_mulli(m, i, imm16, mem, cia):
    m.gpr[i.rt] = m.gpr[i.ra] * _imm(i, imm16)


def s_cmpi(m, i, imm16, mem, cia):
    a, b = m.gpr[i.ra], _imm(i, imm16)
    _set_cr_field(m, i.crf, a < b, a > b, a == b)


def s_cmpli(m, i, imm16, mem, cia):
    a, b = m.gpr[i.ra], _imm(i, imm16, signed=False)
    _set_cr_field(m, i.crf, z3.ULT(a, b), z3.UGT(a, b), a == b)


def s_cmp(m, i, imm16, mem, cia):
    a, b = m.gpr[i.ra], m.gpr[i.rb]
    _set_cr_field(m, i.crf, a < b, a > b, a == b)


def s_cmpl(m, i, imm16, mem, cia):
    a, b = m.gpr[i.ra], m.gpr[i.rb]
    _set_cr_field(m, i.crf, z3.ULT(a, b), z3.UGT(a, b), a == b)


# -- logical, D-form: rA = rS op imm
def _logical_imm(op, shift=0):
    def f(m, i, imm16, mem, cia):
        if imm16 is not None:
            ui = z3.Concat(imm16, bv(0, 16)) if shift else z3.ZeroExt(16, imm16)
        else:
            ui = bv(i.imm << shift)
        m.gpr[i.ra] = op(m.gpr[i.rt], ui)
        if i.name in ("andi.", "andis."):
            _record(m, m.gpr[i.ra])
    return f


# -- XO-form arithmetic: rT = f(rA, rB, CA)
def _xo(compute):
    def f(m, i, imm16, mem, cia):
        a, b = m.gpr[i.ra], m.gpr[i.rb]
        value, ov, ca = compute(m, a, b)
        m.gpr[i.rt] = value
        if ca is not None:
            m.ca = ca
        _finish(m, i, value, ov)
    return f


def _add3(a, b, cin):
    """a + b + cin, with its overflow and carry; cin a Boolean or None."""
    c = bv(0) if cin is None else z3.If(cin, bv(1), bv(0))
    value = a + b + c
    wide = z3.SignExt(1, a) + z3.SignExt(1, b) + z3.ZeroExt(1, c)
    ov = z3.Extract(32, 32, wide) != z3.Extract(31, 31, wide)
    return value, ov, _carry(a, b, cin)


def _mullw(m, a, b):
    wide = z3.SignExt(32, a) * z3.SignExt(32, b)
    value = z3.Extract(31, 0, wide)
    return value, z3.SignExt(32, value) != wide, None


XO_COMPUTE = {
    "add": lambda m, a, b: _add3(a, b, None)[:2] + (None,),
    "addc": lambda m, a, b: _add3(a, b, None),
    "adde": lambda m, a, b: _add3(a, b, m.ca),
    "addze": lambda m, a, b: _add3(a, bv(0), m.ca),
    "addme": lambda m, a, b: _add3(a, bv(MASK), m.ca),
    "subf": lambda m, a, b: _add3(~a, b, z3.BoolVal(True))[:2] + (None,),
    "subfc": lambda m, a, b: _add3(~a, b, z3.BoolVal(True)),
    "subfe": lambda m, a, b: _add3(~a, b, m.ca),
    "subfze": lambda m, a, b: _add3(~a, bv(0), m.ca),
    "subfme": lambda m, a, b: _add3(~a, bv(MASK), m.ca),
    "neg": lambda m, a, b: (-a, a == bv(0x80000000), None),
    "mullw": _mullw,
    "mulhw": lambda m, a, b: (z3.Extract(63, 32, z3.SignExt(32, a) * z3.SignExt(32, b)), None, None),
    "mulhwu": lambda m, a, b: (z3.Extract(63, 32, z3.ZeroExt(32, a) * z3.ZeroExt(32, b)), None, None),
}


# -- X-form logical and shifts: rA = f(rS, rB)
def _shift_amount(b):
    return z3.Extract(5, 0, b)


def _slw(m, s, b):
    n = z3.ZeroExt(26, _shift_amount(b))
    return z3.If(z3.UGE(n, 32), bv(0), s << n), None


def _srw(m, s, b):
    n = z3.ZeroExt(26, _shift_amount(b))
    return z3.If(z3.UGE(n, 32), bv(0), z3.LShR(s, n)), None


def _sra(s, n):
    """(s >> n, CA) for a 32-bit shift amount n of 0 to 63."""
    big = z3.UGE(n, 32)
    value = z3.If(big, s >> 31, s >> n)
    lost = z3.If(big, s, s & ~(bv(MASK) << n))
    return value, z3.And(s < 0, lost != 0)


def _cntlzw(s):
    out = bv(32)
    for k in range(32):  # the highest set bit decides
        out = z3.If(z3.Extract(k, k, s) == 1, bv(31 - k), out)
    return out


X_COMPUTE = {
    "and": lambda m, s, b: (s & b, None), "andc": lambda m, s, b: (s & ~b, None),
    "or": lambda m, s, b: (s | b, None), "orc": lambda m, s, b: (s | ~b, None),
    "xor": lambda m, s, b: (s ^ b, None), "nor": lambda m, s, b: (~(s | b), None),
    "nand": lambda m, s, b: (~(s & b), None), "eqv": lambda m, s, b: (~(s ^ b), None),
    "slw": _slw, "srw": _srw,
    "sraw": lambda m, s, b: _sra(s, z3.ZeroExt(26, _shift_amount(b))),
    "cntlzw": lambda m, s, b: (_cntlzw(s), None),
    "extsb": lambda m, s, b: (z3.SignExt(24, z3.Extract(7, 0, s)), None),
    "extsh": lambda m, s, b: (z3.SignExt(16, z3.Extract(15, 0, s)), None),
}


def _x(compute):
    def f(m, i, imm16, mem, cia):
        value, ca = compute(m, m.gpr[i.rt], m.gpr[i.rb])
        m.gpr[i.ra] = value
        if ca is not None:
            m.ca = ca
        if i.rc:
            _record(m, value)
    return f


def s_srawi(m, i, imm16, mem, cia):
    value, ca = _sra(m.gpr[i.rt], bv(i.rb))
    m.gpr[i.ra], m.ca = value, ca
    if i.rc:
        _record(m, value)


def _rotl(x, n):
    return z3.RotateLeft(x, n)


def _mask(mb, me):
    if mb <= me:
        bits = [(mb <= k <= me) for k in range(32)]
    else:
        bits = [(k >= mb or k <= me) for k in range(32)]
    return sum(1 << (31 - k) for k in range(32) if bits[k])


def s_rlwinm(m, i, imm16, mem, cia):
    m.gpr[i.ra] = _rotl(m.gpr[i.rt], bv(i.rb)) & bv(_mask(i.mb, i.me))
    if i.rc:
        _record(m, m.gpr[i.ra])


def s_rlwnm(m, i, imm16, mem, cia):
    n = z3.ZeroExt(27, z3.Extract(4, 0, m.gpr[i.rb]))
    m.gpr[i.ra] = _rotl(m.gpr[i.rt], n) & bv(_mask(i.mb, i.me))
    if i.rc:
        _record(m, m.gpr[i.ra])


def s_rlwimi(m, i, imm16, mem, cia):
    mask = bv(_mask(i.mb, i.me))
    m.gpr[i.ra] = (_rotl(m.gpr[i.rt], bv(i.rb)) & mask) | (m.gpr[i.ra] & ~mask)
    if i.rc:
        _record(m, m.gpr[i.ra])


# -- loads and stores
def _address(m, i, imm16):
    if i.access.indexed:
        return _ra0(m, i) + m.gpr[i.rb]
    return _plus_imm(_ra0(m, i), i, imm16)


def s_load(m, i, imm16, mem, cia):
    acc = i.access
    ea = _address(m, i, imm16)
    value = mem.load(ea, acc.size)
    pad = W - 8 * acc.size
    m.gpr[i.rt] = value if pad == 0 else (z3.SignExt(pad, value) if acc.signed else z3.ZeroExt(pad, value))
    if acc.update:
        m.gpr[i.ra] = ea


def s_store(m, i, imm16, mem, cia):
    acc = i.access
    ea = _address(m, i, imm16)
    mem.store(ea, acc.size, z3.Extract(8 * acc.size - 1, 0, m.gpr[i.rt]))
    if acc.update:
        m.gpr[i.ra] = ea


def _multiple(m, i, imm16, mem):
    """The effective address of lmw or stmw, and the registers in order,
    each at ea + 4 * (its number - rT). The architecture leaves an address
    that is not word-aligned to an alignment interrupt or to results that
    it does not define: such an access is not run."""
    ea = z3.simplify(_address(m, i, imm16))
    if not mem.aligned(ea, 4):
        raise Unsupported(f"{i} at an address not known to be word-aligned")
    return ea, range(i.rt, 32)


def s_lmw(m, i, imm16, mem, cia):
    # rA is not among the registers loaded (the decoder refuses that form),
    # so ea holds throughout.
    ea, regs = _multiple(m, i, imm16, mem)
    for n in regs:
        m.gpr[n] = mem.load(ea + 4 * (n - i.rt), 4)


def s_stmw(m, i, imm16, mem, cia):
    # Each word through the memory, as its own store: the stack's rules
    # apply to each.
    ea, regs = _multiple(m, i, imm16, mem)
    for n in regs:
        mem.store(ea + 4 * (n - i.rt), 4, m.gpr[n])


def s_no_effect(m, i, imm16, mem, cia):
    """dcbt, dcbtst and dcbf are hints: they may move a block between the
    cache and memory, but they never fault and architecturally read nothing,
    so that the memory is not asked about them: a touch of p is no read of
    the string, nor of a null p. sync, lwsync, eieio and isync order
    accesses and fetches, which a lone thread cannot see; tw and twi with TO
    0 compare nothing and never trap. None changes a register."""


# Each read of the time base is a value of its own, which nothing constrains.
TIME_BASE_READ = "timebase"
_time_base_reads = itertools.count()


def is_arbitrary(term):
    """Whether a term is a value that the semantics made up (a time base
    read), which any value of the machine may stand for."""
    return z3.is_const(term) and str(term).startswith(TIME_BASE_READ)


def s_time_base(m, i, imm16, mem, cia):
    """mftb, or mfspr of TBL or TBU: the time base runs on its own, so that
    the routine reads a value that it cannot know."""
    m.gpr[i.rt] = z3.BitVec(f"{TIME_BASE_READ}{next(_time_base_reads)}", W)


# -- branches
def _bc_condition(m, i):
    bo = i.bo
    conds = []
    if not bo & 4:
        m.ctr = m.ctr - 1
        conds.append((m.ctr == 0) if bo & 2 else (m.ctr != 0))
    if not bo & 16:
        conds.append(m.cr[i.bi] if bo & 8 else z3.Not(m.cr[i.bi]))
    return z3.And(*conds) if conds else z3.BoolVal(True)


def _relative(m, i, cia):
    return bv(i.disp) if i.aa else cia + i.disp


def _branch(condition, target):
    """A branch: taken on `condition` (which may count CTR down first), to
    `target`, both read before LR takes the return address."""
    def f(m, i, imm16, mem, cia):
        taken, to = condition(m, i), target(m, i, cia)
        if i.lk:
            m.lr = cia + 4
        return Flow(taken, to)
    return f


s_b = _branch(lambda m, i: z3.BoolVal(True), _relative)
s_bc = _branch(_bc_condition, _relative)
s_bclr = _branch(_bc_condition, lambda m, i, cia: m.lr & bv(~3))
s_bcctr = _branch(_bc_condition, lambda m, i, cia: m.ctr & bv(~3))


# -- condition register and special registers
_CR_OPS = {
    "crand": lambda a, b: z3.And(a, b), "cror": lambda a, b: z3.Or(a, b),
    "crxor": lambda a, b: z3.Xor(a, b), "crnand": lambda a, b: z3.Not(z3.And(a, b)),
    "crnor": lambda a, b: z3.Not(z3.Or(a, b)), "creqv": lambda a, b: a == b,
    "crandc": lambda a, b: z3.And(a, z3.Not(b)), "crorc": lambda a, b: z3.Or(a, z3.Not(b)),
}


def _cr_op(op):
    def f(m, i, imm16, mem, cia):
        m.cr[i.rt] = z3.simplify(op(m.cr[i.ra], m.cr[i.rb]))
    return f


def s_mcrf(m, i, imm16, mem, cia):
    m.cr[4 * i.crf:4 * i.crf + 4] = m.cr[4 * i.crfs:4 * i.crfs + 4]


def s_mfspr(m, i, imm16, mem, cia):
    if i.spr in TIME_BASE:
        return s_time_base(m, i, imm16, mem, cia)
    spr = SPRS[i.spr]
    m.gpr[i.rt] = {"lr": m.lr, "ctr": m.ctr}[spr] if spr != "xer" else m.xer_word()


def s_mtspr(m, i, imm16, mem, cia):
    spr, value = SPRS[i.spr], m.gpr[i.rt]
    if spr == "lr":
        m.lr = value
    elif spr == "ctr":
        m.ctr = value
    else:
        m.set_xer_word(value)


def s_mfcr(m, i, imm16, mem, cia):
    m.gpr[i.rt] = m.cr_word()


def s_mtcrf(m, i, imm16, mem, cia):
    mask = sum(0xF << (4 * (7 - f)) for f in range(8) if i.crm >> (7 - f) & 1)
    m.set_cr_word(m.gpr[i.rt], mask)


SEMANTICS = {
    "addi": s_addi, "addis": s_addis, "addic": s_addic, "addic.": s_addic,
    "subfic": s_subfic, "mulli": s_mulli, "cmpi": s_cmpi, "cmpli": s_cmpli,
    "cmp": s_cmp, "cmpl": s_cmpl,
    "ori": _logical_imm(lambda a, b: a | b), "oris": _logical_imm(lambda a, b: a | b, 16),
    "xori": _logical_imm(lambda a, b: a ^ b), "xoris": _logical_imm(lambda a, b: a ^ b, 16),
    "andi.": _logical_imm(lambda a, b: a & b), "andis.": _logical_imm(lambda a, b: a & b, 16),
    "srawi": s_srawi, "rlwinm": s_rlwinm, "rlwnm": s_rlwnm, "rlwimi": s_rlwimi,
    "b": s_b, "bc": s_bc, "bclr": s_bclr, "bcctr": s_bcctr, "mcrf": s_mcrf,
    "mfspr": s_mfspr, "mtspr": s_mtspr, "mfcr": s_mfcr, "mtcrf": s_mtcrf,
}
SEMANTICS.update({name: _xo(f) for name, f in XO_COMPUTE.items()})
SEMANTICS.update({name: _x(f) for name, f in X_COMPUTE.items()})
SEMANTICS.update({name: _cr_op(f) for name, f in _CR_OPS.items()})
SEMANTICS.update({name: s_load if acc.kind == "load" else s_store for name, acc in ACCESSES.items()})
SEMANTICS.update({"lmw": s_lmw, "stmw": s_stmw, "mftb": s_time_base})
SEMANTICS.update({name: s_no_effect for name in ("dcbt", "dcbtst", "dcbf", "tw", "twi") + tuple(ORDERINGS)})


def step(m, insn, cia, memory, imm16=None):
    """Applies `insn` at address `cia` to the Machine m (in place)."""
    fn = SEMANTICS.get(insn.name)
    if fn is None:
        raise Unsupported(f"not modelled: {insn.mnemonic} (no semantics for {insn})")
    return fn(m, insn, imm16, memory, cia) or Flow()
