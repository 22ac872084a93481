# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Beside layer 4: the semantics (layer 3) against an independent
executor, qemu's PowerPC translator, as Debian's python3-unicorn wraps it.

The words run are every instruction word of the given objects, one word of
every operation form the decoder knows, and random encodings of each of
those forms (its operand fields random, the operation kept). Each runs once
from each of several random machine states, in Unicorn and in the
semantics (on constants), and everything is compared: the GPRs, CR, all
of XER, LR, CTR, the next address and the memory written.

The states lean on the values where faults hide. Each word's runs go
through a fixed cycle of relations between the two values that it reads
(equal, one apart, equal low halves with different high halves and the
reverse, low halves that carry into the high half, a sum that carries out
of the word, and 0, -1, 0x7fffffff, 0x80000000 against each other), so
that a word run from as many states as the cycle is long, as each word of
the objects is, meets every one of them whatever the seed; CR and XER are all ones in some states, and a
load or store is placed, in some, where its base and displacement carry
across a 64 KiB boundary. A D-form word takes its immediate, on every
other run, as a relocated instruction does: a 16-bit field term that the
linker filled.

Unicorn's register interface hides XER's SO, OV and CA, so XER is set and
read by running mtxer and mfxer; its translation cache is flushed after
each new word is written.

A state's XER holds only the bits that the machine holds (mtxer of all
ones, read back): qemu's 32-bit machines drop bits 12 and 13.

A cache hint (dcbt, dcbtst, dcbf) names a byte in mapped memory, since
qemu probes dcbf's as a load's. A read of the time base (mftb, mfspr of
TBL or TBU) is not run, nor any word next to one: Unicorn has no time base,
and stops the process at one; the run says how many it left out. The
semantics give such a read a value of their own, which stands for any.

main(..., plant=FAULT) plants a known fault in the semantics first; the
comparison must then find it (PLANTS lists them), in the words of the
operations that the fault changes.
"""
import random

import tally
import z3
from unicorn import Uc, UcError, UC_ARCH_PPC, UC_MODE_PPC32, UC_MODE_BIG_ENDIAN
from unicorn import ppc_const as P

from ppc import elf as elfmod
from ppc import semantics as S
from ppc.decode import NOP, ORDERINGS, TIME_BASE, TOUCH_NAMES, Access, Unknown, decode, \
    decode_words, operation_words

TOUCH = Access("load", 1, indexed=True)

# The code sits in the middle of 64 MiB of mapped memory, so that any
# relative branch lands in it; indirect branches are given targets there.
CODE_LO, CODE_SIZE = 0x06000000, 0x04000000
CODE, HELPERS = 0x08000000, 0x08001000
# Data spans a 64 KiB boundary, at BOUNDARY.
DATA, DATA_SIZE = 0x200000, 0x20000
BOUNDARY = 0x210000
MTXER_R0 = 0x7C0103A6
MFXER_R0 = 0x7C0102A6
EDGES = [0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000,
         0xFFFFFFFF, 0xFFFFFFFE, 0x80000001, 0x00010000]


def random_value(rng):
    r = rng.random()
    if r < 0.3:
        return rng.choice(EDGES)
    if r < 0.45:
        return rng.randrange(256)
    return rng.getrandbits(32)


def all_ones_or_random(rng):
    r = rng.random()
    if r < 0.2:
        return 0xFFFFFFFF
    if r < 0.25:
        return 0
    return rng.getrandbits(32)


def _nonzero16(rng):
    return rng.randrange(1, 0x10000)


def _low_carry(rng, a):
    """(a, b) whose low halves sum to exactly 0x10000."""
    a = a & 0xFFFF0000 | (a & 0xFFFF or _nonzero16(rng))
    return a, rng.getrandbits(16) << 16 | (0x10000 - (a & 0xFFFF))


def _edge_pair(rng, a):
    hard = (0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000)
    return rng.choice(hard), rng.choice(hard)


# (name, f(rng, a) -> (a, b)): the values of two operands that a word reads.
RELATIONS = [
    ("equal", lambda rng, a: (a, a)),
    ("one more", lambda rng, a: (a, a + 1 & S.MASK)),
    ("one less", lambda rng, a: (a, a - 1 & S.MASK)),
    ("equal low halves", lambda rng, a: (a, a ^ _nonzero16(rng) << 16)),
    ("equal high halves", lambda rng, a: (a, a ^ _nonzero16(rng))),
    ("low halves carry", _low_carry),
    ("carry out of the word", lambda rng, a: (a or 1, -(a or 1) & S.MASK)),
    ("all ones, no carry", lambda rng, a: (a, ~a & S.MASK)),
    ("edge values", _edge_pair),
]


# Bits of a word that random encodings vary, by the form of its operation.
def _operand_mask(insn):
    if insn.name in ("b", "bc"):
        return 0x03FFFFFC
    if insn.name in ("bclr", "bcctr"):
        return 0x03FF0000
    if insn.name in ("mfspr", "mtspr", "mfcr", "mftb"):
        return 0x03E00000
    if insn.name == "mtcrf":
        return 0x03E00000 | 0xFF << 12
    if insn.name in ("cmpi", "cmpli"):
        return 0x039FFFFF
    if insn.name in ("cmp", "cmpl"):
        return 0x039FF800
    if insn.name == "mcrf":
        return 0x039C0000
    if insn.name in ("lmw", "stmw"):
        return 0x03FFFFFC  # a word-aligned displacement, so that the address is one
    if insn.name in ("dcbt", "dcbtst"):
        return 0x03FFF800  # TH too
    if insn.name in ("dcbf", "tw"):
        return 0x001FF800
    if insn.name == "twi":
        return 0x001FFFFF
    if insn.name in ORDERINGS:
        return 0
    if insn.form == "D":
        return 0x03FFFFFF
    if insn.form == "M":
        return 0x03FFFFFE
    if insn.name in ("addze", "addme", "subfze", "subfme", "neg", "cntlzw", "extsb", "extsh"):
        return 0x03FF0000
    return 0x03FFF800


class Outside(Exception):
    """The semantics reached memory that the state did not give."""


class _Memory:
    """Concrete memory for the semantics: the bytes the state put there."""

    def __init__(self, contents):
        self.bytes = dict(contents)
        self.written = {}

    def _at(self, address, size):
        a = z3.simplify(address).as_long()
        if any((a + j) & 0xFFFFFFFF not in self.bytes for j in range(size)):
            raise Outside(f"{size} bytes at {a:#x}")
        return a

    def load(self, address, size):
        a = self._at(address, size)
        value = 0
        for j in range(size):
            value = value << 8 | self.bytes[(a + j) & 0xFFFFFFFF]
        return S.bv(value, 8 * size)

    def aligned(self, address, size):
        return z3.simplify(address).as_long() % size == 0

    def store(self, address, size, value):
        a = self._at(address, size)
        v = z3.simplify(value).as_long()
        for j in range(size):
            self.written[(a + j) & 0xFFFFFFFF] = v >> (8 * (size - 1 - j)) & 0xFF
            self.bytes[(a + j) & 0xFFFFFFFF] = self.written[(a + j) & 0xFFFFFFFF]


GPRS = [getattr(P, f"UC_PPC_REG_{i}") for i in range(32)]


def write_state(uc, state, helpers):
    """Set a state's registers in `uc`: XER first, through the mtxer at
    `helpers` (r0 carries it there), then the GPRs, CR, LR and CTR."""
    uc.reg_write(P.UC_PPC_REG_0, state["xer"])
    uc.emu_start(helpers, helpers + 4, count=1)
    for r, v in zip(GPRS, state["gpr"]):
        uc.reg_write(r, v)
    uc.reg_write(P.UC_PPC_REG_CR, state["cr"])
    uc.reg_write(P.UC_PPC_REG_LR, state["lr"])
    uc.reg_write(P.UC_PPC_REG_CTR, state["ctr"])


def read_state(uc, helpers):
    """The registers of `uc` as a state, with the next address as "pc":
    the GPRs, CR, LR, CTR and PC first, then XER through the mfxer at
    `helpers` + 4, which overwrites r0 and PC."""
    out = {"gpr": [uc.reg_read(r) & 0xFFFFFFFF for r in GPRS],
           "cr": uc.reg_read(P.UC_PPC_REG_CR) & 0xFFFFFFFF,
           "lr": uc.reg_read(P.UC_PPC_REG_LR) & 0xFFFFFFFF,
           "ctr": uc.reg_read(P.UC_PPC_REG_CTR) & 0xFFFFFFFF,
           "pc": uc.reg_read(P.UC_PPC_REG_PC) & 0xFFFFFFFF}
    uc.emu_start(helpers + 4, helpers + 8, count=1)
    out["xer"] = uc.reg_read(P.UC_PPC_REG_0) & 0xFFFFFFFF
    return out


class Executor:
    def __init__(self):
        self.uc = Uc(UC_ARCH_PPC, UC_MODE_PPC32 | UC_MODE_BIG_ENDIAN)
        self.uc.mem_map(CODE_LO, CODE_SIZE)
        self.uc.mem_map(DATA, DATA_SIZE)
        self.uc.mem_map(0, 0x10000)
        self.uc.mem_map(0xFFFF0000, 0x10000)
        self.uc.mem_write(HELPERS, MTXER_R0.to_bytes(4, "big") + MFXER_R0.to_bytes(4, "big"))
        self.xer_held = self._held_xer_bits()

    def _held_xer_bits(self):
        """The bits of XER that the machine holds: those that mtxer of all
        ones leaves set. A random state's XER is one that it can hold."""
        uc = self.uc
        uc.reg_write(P.UC_PPC_REG_0, 0xFFFFFFFF)
        uc.emu_start(HELPERS, HELPERS + 4, count=1)
        uc.reg_write(P.UC_PPC_REG_0, 0)
        uc.emu_start(HELPERS + 4, HELPERS + 8, count=1)
        return uc.reg_read(P.UC_PPC_REG_0) & 0xFFFFFFFF

    def run(self, word, state, memory):
        uc = self.uc
        uc.mem_write(CODE, word.to_bytes(4, "big"))
        uc.ctl_remove_cache(CODE, CODE + 4)
        for a, b in memory.items():
            uc.mem_write(a, bytes([b]))
        write_state(uc, state, HELPERS)
        try:
            uc.emu_start(CODE, CODE + 4, count=1)
        except UcError as e:
            return {"error": str(e)}
        out = read_state(uc, HELPERS)
        out["mem"] = {a: uc.mem_read(a, 1)[0] for a in memory}
        return out


_TEMPLATE = []
_BITS = (z3.BoolVal(False), z3.BoolVal(True))


def concrete_machine(state):
    """A Machine that holds a concrete state; XER is set through the
    semantics' own writer, whatever the Machine keeps it as."""
    if not _TEMPLATE:
        _TEMPLATE.append(S.Machine.fresh("state."))
    m = _TEMPLATE[0].copy()
    m.gpr = [S.bv(v) for v in state["gpr"]]
    m.cr = [_BITS[state["cr"] >> (31 - i) & 1] for i in range(32)]
    m.set_xer_word(S.bv(state["xer"]))
    m.lr, m.ctr = S.bv(state["lr"]), S.bv(state["ctr"])
    return m


def _bit(b, ev):
    if z3.is_true(b) or z3.is_false(b):
        return int(z3.is_true(b))
    return ev(z3.If(b, S.bv(1), S.bv(0)))


def machine_state(m, ev):
    """The registers of a Machine as numbers, `ev` evaluating a term."""
    val = lambda t: t.as_long() if z3.is_bv_value(t) else ev(t)
    return {"gpr": [val(g) for g in m.gpr], "cr": sum(_bit(b, ev) << (31 - i) for i, b in enumerate(m.cr)),
            "xer": ev(m.xer_word()), "lr": val(m.lr), "ctr": val(m.ctr)}


def _constant(t):
    """A constant term's value; None for a value that the semantics made up
    (a read of the time base), which stands for any that qemu gives."""
    t = z3.simplify(t)
    return None if S.is_arbitrary(t) else t.as_long() & 0xFFFFFFFF


def semantics_run(insn, state, memory, relocated=False):
    """The semantics from a concrete state; `relocated` gives a D-form
    word's immediate as a relocated instruction's 16-bit field term."""
    m = concrete_machine(state)
    mem = _Memory(memory)
    imm16 = S.bv(insn.word & 0xFFFF, 16) if relocated else None
    try:
        flow = S.step(m, insn, S.bv(CODE), mem, imm16)
    except Outside as e:
        return {"outside": str(e)}
    pc = CODE + 4
    if flow.taken is not None and z3.is_true(z3.simplify(flow.taken)):
        pc = _constant(flow.target)
    out = machine_state(m, _constant)
    out.update(pc=pc, mem={a: mem.bytes[a] for a in memory})
    return out


def _sources(insn):
    """The two values that a word compares or combines, as the GPRs (or a
    GPR and the immediate) that it reads; None when it reads fewer."""
    if insn.access or insn.is_branch:
        return None
    regs = sorted(insn.reads_gpr())
    if len(regs) >= 2:
        return regs[0], regs[1]
    if len(regs) == 1 and insn.form == "D":
        return regs[0], None
    return None


def random_state(rng, insn, run=None):
    """A random machine state, and memory around where a load or store
    reads or writes: its base registers are chosen so that it lands in
    mapped memory. Run number `run` of a word takes its operands from the
    run-th relation of the cycle (the last slot of the cycle leaves them
    independent)."""
    state = {"gpr": [random_value(rng) for _ in range(32)], "cr": all_ones_or_random(rng),
             "xer": all_ones_or_random(rng), "lr": random_value(rng), "ctr": random_value(rng)}
    if insn.name in ("bclr", "bcctr"):
        for k in ("lr", "ctr"):
            state[k] = CODE_LO + rng.randrange(CODE_SIZE) | rng.getrandbits(2)
    g = state["gpr"]
    pair = _sources(insn)
    if pair and run is not None and run % (len(RELATIONS) + 1) < len(RELATIONS):
        _, relate = RELATIONS[run % (len(RELATIONS) + 1)]
        ra, rb = pair
        if rb is None:
            _, value = relate(rng, insn.imm & S.MASK)
            g[ra] = value
        else:
            g[ra], g[rb] = relate(rng, g[ra])
    memory = {}
    # A cache hint names a byte as an indexed load does; qemu probes dcbf's
    # as a load's, so that it is given mapped memory.
    acc = insn.access or (TOUCH if insn.name in TOUCH_NAMES else None)
    if acc:
        # lmw and stmw: a word for each register from rT, word-aligned.
        span = acc.size * (len(insn.registers()) if insn.access else 1)
        ea = DATA + rng.randrange(16, DATA_SIZE - 32 - span) & (~3 if acc.multiple else ~1)
        if rng.random() < 0.25:
            # Where the base and the displacement carry across the boundary
            # (or, without one, where the access straddles it).
            d = 0 if acc.indexed or insn.ra == 0 else insn.imm
            if 0 < d < 0x8000:
                ea = BOUNDARY + rng.randrange(min(d, 8))
            elif -0x8000 <= d < 0:
                ea = BOUNDARY - 1 - rng.randrange(min(-d, 8))
            else:
                ea = BOUNDARY - rng.randrange(1, acc.size + 1)
            if acc.multiple:
                ea &= ~3
        if acc.indexed:
            if insn.ra == 0:
                g[insn.rb] = ea
            elif insn.ra == insn.rb:
                g[insn.ra] = ea // 2
                ea = ea // 2 * 2
            else:
                g[insn.rb] = (ea - g[insn.ra]) & 0xFFFFFFFF
        elif insn.ra == 0:
            ea = insn.imm & 0xFFFFFFFF
        else:
            g[insn.ra] = (ea - insn.imm) & 0xFFFFFFFF
        for j in range(-4, span + 4):
            memory[(ea + j) & 0xFFFFFFFF] = rng.getrandbits(8)
    return state, memory


def state_differences(want, got, what=""):
    """The registers in which qemu's state `want` and `got` differ, each
    line after `what: ` when `what` is given; a register that `want` lacks
    (all but the GPRs) is not compared."""
    prefix = f"{what}: " if what else ""
    out = []
    for i, (x, y) in enumerate(zip(want["gpr"], got["gpr"])):
        if y is not None and x != y:
            out.append(f"{prefix}r{i} {x:#x} (qemu) vs {y:#x}")
    for k in ("cr", "xer", "lr", "ctr", "pc"):
        if k in want and want[k] != got[k]:
            out.append(f"{prefix}{k} {want[k]:#x} (qemu) vs {got[k]:#x}")
    return out


def differences(a, b):
    if "error" in a:
        return [f"qemu: {a['error']}"]
    if "outside" in b:
        return [f"the semantics reach {b['outside']}, outside what qemu was given"]
    out = state_differences(a, b)
    if a["mem"] != b["mem"]:
        out.append("memory written differs")
    return out


def _plant_cmplw_signed():
    S.SEMANTICS["cmpl"] = S.s_cmp


def _plant_addme_ignores_carry():
    S.SEMANTICS["addme"] = S._xo(lambda m, a, b: S._add3(a, S.bv(S.MASK), None))


def _plant_lbz_sign_extends():
    def lbz(m, i, imm16, mem, cia):
        m.gpr[i.rt] = z3.SignExt(24, mem.load(S._address(m, i, imm16), 1))
    S.SEMANTICS["lbz"] = lbz


def _plant_cmplw_high_halfword():
    def cmpl(m, i, imm16, mem, cia):
        a, b = m.gpr[i.ra], m.gpr[i.rb]
        low = z3.Extract(15, 0, a) == z3.Extract(15, 0, b)
        S._set_cr_field(m, i.crf, z3.ULT(a, b), z3.UGT(a, b), low)
    S.SEMANTICS["cmpl"] = cmpl


def _plant_branch_target_skewed():
    # Only the next address shows this one: the taken condition, LR and CTR
    # are all as they should be.
    skewed = lambda m, i, cia: S._relative(m, i, cia) + 4
    S.SEMANTICS["b"] = S._branch(lambda m, i: z3.BoolVal(True), skewed)
    S.SEMANTICS["bc"] = S._branch(S._bc_condition, skewed)


def _plant_store_symbolic_dropped():
    # A store whose address is not a constant term does nothing (but update
    # rA): only a run on symbolic registers can show it.
    for name, acc in S.ACCESSES.items():
        if acc.kind == "store":
            def store(m, i, imm16, mem, cia, original=S.SEMANTICS[name]):
                ea = z3.simplify(S._address(m, i, imm16))
                if z3.is_bv_value(ea):
                    return original(m, i, imm16, mem, cia)
                if i.access.update:
                    m.gpr[i.ra] = ea
            S.SEMANTICS[name] = store


def _plant_relocated_immediate_zero_extended():
    original = S._imm
    S._imm = lambda i, imm16, signed=True: \
        z3.ZeroExt(16, imm16) if imm16 is not None else original(i, imm16, signed)


def _plant_displacement_carry_dropped(names=None):
    # For a small displacement, the address keeps the base's high half (in
    # the operations `names` only, when given).
    original = S._address

    def address(m, i, imm16):
        ea = original(m, i, imm16)
        if i.access.indexed or imm16 is not None or not -256 <= i.imm < 256 or \
                names is not None and i.name not in names:
            return ea
        return z3.Concat(z3.Extract(31, 16, S._ra0(m, i)), z3.Extract(15, 0, ea))
    S._address = address


def _plant_crxor_as_creqv():
    # crclr (crxor b,b,b) sets the bit: only the null report clears a bit,
    # CR bit 6 before the call, so only a null p shows it.
    S.SEMANTICS["crxor"] = S._cr_op(lambda a, b: a == b)


_SIGNED_D = ("addi", "addic", "addic.", "subfic", "mulli", "cmpi")
_STORES = tuple(n for n, a in S.ACCESSES.items() if a.kind == "store")
_DISPLACED = tuple(n for n, a in S.ACCESSES.items() if not a.indexed)

# Each planted fault: the operations that it changes, and how it is planted.
# The first ones are for this check; store-symbolic-dropped and the next
# two are faults in the semantics as the symbolic runner uses them
# (runner_check), the latter two of which this check finds as well; the
# last three are the runner check's too, each shown by one of its draws
# alone, as lbz-sign-extends is by the registers at the return alone.
PLANTS = {"cmplw-signed": (("cmpl",), _plant_cmplw_signed),
          "cmplw-high-halfword": (("cmpl",), _plant_cmplw_high_halfword),
          "addme-ignores-carry": (("addme",), _plant_addme_ignores_carry),
          "lbz-sign-extends": (("lbz",), _plant_lbz_sign_extends),
          "branch-target-skewed": (("b", "bc"), _plant_branch_target_skewed),
          "store-symbolic-dropped": (_STORES, _plant_store_symbolic_dropped),
          "relocated-immediate-zero-extended": (_SIGNED_D + _DISPLACED,
                                                _plant_relocated_immediate_zero_extended),
          "displacement-carry-dropped": (_DISPLACED, _plant_displacement_carry_dropped),
          "crxor-as-creqv": (("crxor",), _plant_crxor_as_creqv),
          # Only a string across a 64 KiB boundary shows the first (the
          # objects load no byte from the stack), only r1 near one the second.
          "byte-load-carry-dropped": (("lbz", "lbzu"), lambda: _plant_displacement_carry_dropped(("lbz", "lbzu"))),
          "stwu-carry-dropped": (("stwu",), lambda: _plant_displacement_carry_dropped(("stwu",)))}


def plant_fault(name):
    """Plant the known fault `name` in the semantics; the operations that
    it changes."""
    if name not in PLANTS:
        raise SystemExit(f"no planted fault {name}; known: {', '.join(PLANTS)}")
    operations, fn = PLANTS[name]
    fn()
    return operations


def reads_time_base(insn):
    return insn.name in ("mftb", "mfspr") and insn.spr in TIME_BASE


def object_words(paths):
    words = []
    for path in paths:
        e = elfmod.load(path)
        for s in e.sections:
            if s.code:
                words += [w for _, w in elfmod.words(s)]
    return words


def main(objects, plant=None, seed=12, states=12, encodings=12):
    rng = random.Random(seed)
    if plant:
        planted_ops = plant_fault(plant)
    ex = Executor()
    from_objects = sorted(set(object_words(objects)))
    seeds = sorted(set(operation_words()))
    cases = []  # (Insn, where its word comes from)
    refused = 0
    for w in from_objects:
        try:
            cases.append((decode(w), "object"))
        except Unknown:
            refused += 1
            print(f"FAIL {w:08x} in an object: the decoder does not know it")
    forms = {}
    for i in [i for i, _ in cases] + [i for _, i in decode_words(enumerate(seeds))]:
        if not isinstance(i, Unknown):
            forms.setdefault((i.name, i.rc, i.oe, i.lk, i.spr), i)
    for i in forms.values():
        mask = _operand_mask(i)
        made = 0
        for _ in range(encodings * 20):
            if made == encodings:
                break
            w = (i.word & ~mask) | (rng.getrandbits(32) & mask)
            if i.name in ("b", "bc"):
                w &= ~2  # relative branches: an absolute one would leave the code page
            try:
                cases.append((decode(w), "random"))
            except Unknown:
                continue
            made += 1
    # Each form's word with one of its operation or reserved bits flipped:
    # a word that the decoder takes must behave as qemu runs it (an
    # illegal-instruction exception in qemu is a difference); a word that it
    # refuses is counted, with whether qemu refused it too.
    flipped_refused = qemu_also = 0
    for i in forms.values():
        if reads_time_base(i):
            continue  # its neighbours read the time base too, or write it
        fixed = ~_operand_mask(i) & 0xFFFFFFFF
        for bit in range(32):
            if not fixed >> bit & 1:
                continue
            w = i.word ^ (1 << bit)
            try:
                j = decode(w)
            except Unknown:
                flipped_refused += 1
                state, memory = random_state(rng, decode(NOP))
                qemu_also += "error" in ex.run(w, state, memory)
                continue
            if j.aa or reads_time_base(j):
                continue  # an absolute branch would leave the mapped code
            cases.append((j, "flipped"))
    runs = mismatched = 0
    mismatched_ops = {}
    shown = 0
    # Unicorn's qemu has no time base (a read of it stops the process): a
    # read of the time base is checked by the decoder's tests alone.
    untimed = [(i, o) for i, o in cases if not reads_time_base(i)]
    print(f"{len(cases) - len(untimed)} words that read the time base not run: Unicorn has no time base")
    cases = untimed
    for insn, origin in cases:
        w = insn.word
        # A planted fault is looked for in the words that it changes; the
        # other words are the unplanted check's.
        if plant and insn.name not in planted_ops:
            continue
        # Each word starts the cycle of relations at its own place: a word
        # run as often as the cycle is long meets all of it.
        start = rng.randrange(len(RELATIONS) + 1)
        times = max(states, len(RELATIONS) + 1) if origin == "object" else max(2, states // 4)
        for k in range(times):
            state, memory = random_state(rng, insn, start + k)
            state["xer"] &= ex.xer_held
            got = semantics_run(insn, state, memory, relocated=insn.form == "D" and k % 2 == 1)
            want = ex.run(w, state, memory)
            runs += 1
            diff = differences(want, got)
            if diff:
                mismatched += 1
                mismatched_ops[insn.name] = mismatched_ops.get(insn.name, 0) + 1
                if shown < 8:
                    shown += 1
                    print(f"DIFF {w:08x} {insn} ({origin}): " + "; ".join(diff[:4]))
    print(f"{len(from_objects)} words from the objects, {len(seeds)} forms' own words, "
          f"{len(forms)} forms, {len(cases)} words in all; {runs} runs from random states; "
          f"{mismatched} runs differ; {flipped_refused} words with a flipped operation or "
          f"reserved bit refused by the decoder, {qemu_also} of them by qemu too")
    if plant:
        caught = sum(mismatched_ops.get(op, 0) for op in planted_ops)
        others = {k: v for k, v in mismatched_ops.items() if k not in planted_ops}
        ok = caught > 0 and not others and not refused
        print(f"planted {plant}: {caught} runs of {', '.join(planted_ops)} differ from qemu"
              + (f"; others differ too: {others}" if others else ""))
        return tally.end(int(ok), int(not ok))
    return tally.end(runs - mismatched, mismatched + refused)
