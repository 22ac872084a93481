# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Beside layer 4: the semantics (layer 3) against an independent
executor, qemu's PowerPC translator, as Debian's python3-unicorn wraps it.

The words run are every instruction word of the given objects, one word of
every operation form the decoder knows, and random encodings of each of
those forms (its operand fields random, the operation kept). Each runs once
from each of several random machine states, in Unicorn and in the
semantics (on constants), and everything is compared: the GPRs, CR, XER's
SO, OV and CA, LR, CTR, the next address and the memory written.

Unicorn's register interface hides XER's SO, OV and CA, so they are set
and read by running mtxer and mfxer; its translation cache is flushed after
each new word is written.

main(..., plant=FAULT) plants a known fault in the semantics first; the
comparison must then find it (PLANTS lists them).
"""
import random

import z3
from unicorn import Uc, UcError, UC_ARCH_PPC, UC_MODE_PPC32, UC_MODE_BIG_ENDIAN
from unicorn import ppc_const as P

from ppc import elf as elfmod
from ppc import semantics as S
from ppc.decode import Unknown, decode, decode_words, operation_words

# The code sits in the middle of 64 MiB of mapped memory, so that any
# relative branch lands in it; indirect branches are given targets there.
CODE_LO, CODE_SIZE = 0x06000000, 0x04000000
CODE, HELPERS = 0x08000000, 0x08001000
DATA, DATA_SIZE = 0x200000, 0x10000
NOP_WORD = 0x60000000
MTXER_R0 = 0x7C0103A6
MFXER_R0 = 0x7C0102A6
EDGES = [0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000,
         0xFFFFFFFF, 0xFFFFFFFE, 0x80000001, 0x00010000]


def _value(rng):
    r = rng.random()
    if r < 0.3:
        return rng.choice(EDGES)
    if r < 0.45:
        return rng.randrange(256)
    return rng.getrandbits(32)


# Bits of a word that random encodings vary, by the form of its operation.
def _operand_mask(insn):
    if insn.name in ("b", "bc"):
        return 0x03FFFFFC
    if insn.name in ("bclr", "bcctr"):
        return 0x03FF0000
    if insn.name in ("mfspr", "mtspr", "mfcr"):
        return 0x03E00000
    if insn.name == "mtcrf":
        return 0x03E00000 | 0xFF << 12
    if insn.name in ("cmpi", "cmpli"):
        return 0x039FFFFF
    if insn.name in ("cmp", "cmpl"):
        return 0x039FF800
    if insn.name == "mcrf":
        return 0x039C0000
    if insn.form == "D":
        return 0x03FFFFFF
    if insn.form == "M":
        return 0x03FFFFFE
    if insn.name in ("addze", "addme", "subfze", "subfme", "neg", "cntlzw", "extsb", "extsh"):
        return 0x03FF0000
    return 0x03FFF800


class _Memory:
    """Concrete memory for the semantics: the bytes the state put there."""

    def __init__(self, contents):
        self.bytes = dict(contents)
        self.written = {}

    def load(self, address, size):
        a = z3.simplify(address).as_long()
        value = 0
        for j in range(size):
            value = value << 8 | self.bytes[(a + j) & 0xFFFFFFFF]
        return S.bv(value, 8 * size)

    def store(self, address, size, value):
        a = z3.simplify(address).as_long()
        v = z3.simplify(value).as_long()
        for j in range(size):
            self.written[(a + j) & 0xFFFFFFFF] = v >> (8 * (size - 1 - j)) & 0xFF
            self.bytes[(a + j) & 0xFFFFFFFF] = self.written[(a + j) & 0xFFFFFFFF]


class Executor:
    def __init__(self):
        self.uc = Uc(UC_ARCH_PPC, UC_MODE_PPC32 | UC_MODE_BIG_ENDIAN)
        self.uc.mem_map(CODE_LO, CODE_SIZE)
        self.uc.mem_map(DATA, DATA_SIZE)
        self.uc.mem_map(0, 0x10000)
        self.uc.mem_map(0xFFFF0000, 0x10000)
        self.uc.mem_write(HELPERS, MTXER_R0.to_bytes(4, "big") + MFXER_R0.to_bytes(4, "big"))
        self.gprs = [getattr(P, f"UC_PPC_REG_{i}") for i in range(32)]

    def run(self, word, state, memory):
        uc = self.uc
        uc.mem_write(CODE, word.to_bytes(4, "big"))
        uc.ctl_remove_cache(CODE, CODE + 4)
        for a, b in memory.items():
            uc.mem_write(a, bytes([b]))
        uc.reg_write(P.UC_PPC_REG_0, state["xer"])
        uc.emu_start(HELPERS, HELPERS + 4, count=1)
        for r, v in zip(self.gprs, state["gpr"]):
            uc.reg_write(r, v)
        uc.reg_write(P.UC_PPC_REG_CR, state["cr"])
        uc.reg_write(P.UC_PPC_REG_LR, state["lr"])
        uc.reg_write(P.UC_PPC_REG_CTR, state["ctr"])
        try:
            uc.emu_start(CODE, CODE + 4, count=1)
        except UcError as e:
            return {"error": str(e)}
        out = {"gpr": [uc.reg_read(r) & 0xFFFFFFFF for r in self.gprs],
               "cr": uc.reg_read(P.UC_PPC_REG_CR) & 0xFFFFFFFF,
               "lr": uc.reg_read(P.UC_PPC_REG_LR) & 0xFFFFFFFF,
               "ctr": uc.reg_read(P.UC_PPC_REG_CTR) & 0xFFFFFFFF,
               "pc": uc.reg_read(P.UC_PPC_REG_PC) & 0xFFFFFFFF}
        uc.emu_start(HELPERS + 4, HELPERS + 8, count=1)
        out["xer"] = uc.reg_read(P.UC_PPC_REG_0) & 0xE0000000
        out["mem"] = {a: uc.mem_read(a, 1)[0] for a in memory}
        return out


def semantics_run(insn, state, memory):
    c = S.bv
    m = S.Machine([c(v) for v in state["gpr"]],
                  [z3.BoolVal(bool(state["cr"] >> (31 - i) & 1)) for i in range(32)],
                  z3.BoolVal(bool(state["xer"] >> 31 & 1)), z3.BoolVal(bool(state["xer"] >> 30 & 1)),
                  z3.BoolVal(bool(state["xer"] >> 29 & 1)), c(state["lr"]), c(state["ctr"]))
    mem = _Memory(memory)
    flow = S.step(m, insn, c(CODE), mem)
    ev = lambda t: z3.simplify(t).as_long() & 0xFFFFFFFF
    evb = lambda b: z3.is_true(z3.simplify(b))
    pc = CODE + 4
    if flow.taken is not None and evb(flow.taken):
        pc = ev(flow.target)
    xer = (evb(m.so) << 31) | (evb(m.ov) << 30) | (evb(m.ca) << 29)
    cr = sum(evb(b) << (31 - i) for i, b in enumerate(m.cr))
    return {"gpr": [ev(g) for g in m.gpr], "cr": cr, "lr": ev(m.lr), "ctr": ev(m.ctr), "pc": pc,
            "xer": xer, "mem": {a: mem.bytes[a] for a in memory}}


def random_state(rng, insn):
    """A random machine state, and memory around where a load or store
    reads or writes: its base registers are chosen so that it lands in
    mapped memory."""
    state = {"gpr": [_value(rng) for _ in range(32)], "cr": rng.getrandbits(32),
             "xer": rng.getrandbits(3) << 29, "lr": _value(rng), "ctr": _value(rng)}
    if insn.name in ("bclr", "bcctr"):
        for k in ("lr", "ctr"):
            state[k] = CODE_LO + rng.randrange(CODE_SIZE) | rng.getrandbits(2)
    memory = {}
    acc = insn.access
    if acc:
        g = state["gpr"]
        ea = DATA + rng.randrange(16, DATA_SIZE - 32) & ~1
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
        for j in range(-4, 8):
            memory[(ea + j) & 0xFFFFFFFF] = rng.getrandbits(8)
    return state, memory


def differences(a, b):
    if "error" in a:
        return [f"qemu: {a['error']}"]
    out = []
    for i, (x, y) in enumerate(zip(a["gpr"], b["gpr"])):
        if x != y:
            out.append(f"r{i} {x:#x} (qemu) vs {y:#x}")
    for k in ("cr", "xer", "lr", "ctr", "pc"):
        if a[k] != b[k]:
            out.append(f"{k} {a[k]:#x} (qemu) vs {b[k]:#x}")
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


PLANTS = {"cmplw-signed": ("cmpl", _plant_cmplw_signed),
          "addme-ignores-carry": ("addme", _plant_addme_ignores_carry),
          "lbz-sign-extends": ("lbz", _plant_lbz_sign_extends)}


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
        if plant not in PLANTS:
            raise SystemExit(f"no planted fault {plant}; known: {', '.join(PLANTS)}")
        planted_op, fn = PLANTS[plant]
        fn()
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
        fixed = ~_operand_mask(i) & 0xFFFFFFFF
        for bit in range(32):
            if not fixed >> bit & 1:
                continue
            w = i.word ^ (1 << bit)
            try:
                j = decode(w)
            except Unknown:
                flipped_refused += 1
                state, memory = random_state(rng, decode(NOP_WORD))
                qemu_also += "error" in ex.run(w, state, memory)
                continue
            if j.aa:
                continue  # an absolute branch would leave the mapped code
            cases.append((j, "flipped"))
    runs = mismatched = 0
    mismatched_ops = {}
    shown = 0
    for insn, origin in cases:
        w = insn.word
        for _ in range(states if origin == "object" else max(2, states // 4)):
            state, memory = random_state(rng, insn)
            got = semantics_run(insn, state, memory)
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
        caught = mismatched_ops.get(planted_op, 0)
        others = {k: v for k, v in mismatched_ops.items() if k != planted_op}
        ok = caught > 0 and not others and not refused
        print(f"planted {plant}: {caught} runs of {planted_op} differ from qemu"
              + (f"; others differ too: {others}" if others else ""))
        print(f"{int(ok)} passed, {int(not ok)} failed")
        return 0 if ok else 1
    failed = mismatched + refused
    if runs == 0:
        print("checked nothing")
        failed = 1
    print(f"{runs - mismatched} passed, {failed} failed")
    return 1 if failed else 0
