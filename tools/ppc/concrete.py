# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Beside layer 4: one run of an object's normal path in qemu's PowerPC
translator (Debian's python3-unicorn), judged by the contract's claims as
the proofs state them, so that a proof's counterexample can be checked on
the object itself before a claim is reported violated.

The object is laid out at fixed addresses from the proof's own picture of
it (run.Program, which linked.py checks against ld): each section's bytes,
each relocated field and word evaluated there, ld's GOT and PLT entries
holding their words, each external function a stub of one `blr`. The run
starts at the function with the registers that it is given, p (r3) at a
string of the given bytes, r1 on a stack of its own and LR at a word that
nothing else uses, and stops at the first claim that breaks, or at the
return. What it judges, as prove.Question and prove.Induction do:

- each load of the string reads byte k, by a byte load, only after a
  non-zero byte; any load outside the stack is taken for one;
- a load of the stack at or above r1 reads only bytes that the run stored
  there (below r1 any byte is volatile);
- stores go into the routine's own frame or the caller's LR save word, and
  never over a pushed frame's back chain word; into the LR save word, only
  the entry LR's bytes;
- r2 and r13 as at entry after every instruction;
- r1 never above its entry value, at most FRAME_MAX below it, and the back
  chain: the word at a new, lower r1 holds the old one; r1 rises only to a
  frame's bottom or to the entry r1;
- no call, no branch out of the routine, none to a preemptible symbol, and
  an indirect branch only to the caller's LR;
- at the return: every byte up to the terminator read, the result, and the
  registers kept; a run that loads no byte for more than its bound of
  instructions breaks termination.
"""
import z3
from unicorn import (UC_ARCH_PPC, UC_HOOK_CODE, UC_HOOK_MEM_READ, UC_HOOK_MEM_UNMAPPED,
                     UC_HOOK_MEM_WRITE, UC_MEM_FETCH_UNMAPPED, UC_MEM_READ, UC_MEM_READ_UNMAPPED,
                     UC_MODE_BIG_ENDIAN, UC_MODE_PPC32, Uc, UcError)
from unicorn import ppc_const as P

from ppc import contract as C
from ppc import elf as elfmod
from ppc import unicorn_check as U
from ppc.decode import BLR
from ppc.run import Located
from ppc.semantics import MASK

PAGE = 0x1000
CODE_BASE, CODE_STRIDE = 0x10000000, 0x100000
STUBS = 0x1F000000
GOT = 0x30000000  # _GLOBAL_OFFSET_TABLE_, with 64 KiB mapped about it
HELPERS = 0x3F000000
LR = 0x60000000
R1 = 0x7FFF0000
STACK_BELOW, STACK_ABOVE = C.FRAME_MAX + 0x2000, PAGE
STRING_AREA = 0x50000000  # where p goes when the counterexample's p does not fit
PAD = 64  # bytes mapped past the terminator, for reads beyond it
STUB_VALUE = 0x5A5A5A5A  # what a stub of ld leaves in the registers that it may use


class Unrunnable(Exception):
    """The object cannot be laid out or run as the picture gives it."""


class Image:
    """The object at fixed addresses: `memory`, page address -> bytearray,
    and `address`, the value of each base and symbol that the picture
    names."""

    def __init__(self, program):
        self.program = program
        s = z3.Solver()
        s.add(*program.assumptions)
        self.bases = {}
        for n, (name, base) in enumerate(sorted(program.base.items())):
            self.bases[name] = CODE_BASE + n * CODE_STRIDE
            s.add(base == self.bases[name])
        for n, (name, addr) in enumerate(sorted(program.externals.items())):
            s.add(addr == (GOT if name == "_GLOBAL_OFFSET_TABLE_" else STUBS + 16 * n))
        for d in program.directs.values():
            s.add(z3.Not(d))  # the calls as the dynamic linker makes them
        # Each GOT and PLT entry near the table's start: the picture
        # leaves their offsets to ld.
        for (o, _) in list(program.got.values()) + list(program.plt.values()):
            s.add(o.ha == 0, z3.ULT(o.lo, 0x400))
        if s.check() != z3.sat:
            raise Unrunnable("no layout of the object fits the picture's assumptions")
        self.model = s.model()
        self.memory = {}
        self.stubs = {self.ev(addr): name for name, addr in program.externals.items()
                      if name != "_GLOBAL_OFFSET_TABLE_"}
        # A callee that only a branch's relocation names: a stub of its own.
        called = sorted({loc.target[1] for loc in program.code.values() if isinstance(loc, Located)
                         and loc.target and loc.target[0] == "external"} - set(program.externals))
        self.called = {name: STUBS + 0x8000 + 16 * n for n, name in enumerate(called)}
        self.stubs.update({a: name for name, a in self.called.items()})
        for a in self.stubs:
            self.write(a, BLR.to_bytes(4, "big"))
        if program.got or program.plt or "_GLOBAL_OFFSET_TABLE_" in program.externals:
            self.map(GOT - 0x8000, 0x10000)
        for at, word, _, _ in program.table_entries():
            self.write(self.ev(at), self.ev(word).to_bytes(4, "big"))
        for name, sec in program.sections.items():
            base = self.bases[name]
            data = bytearray(sec.size) if sec.type == elfmod.SHT_NOBITS else bytearray(sec.data)
            for (sname, off), word in program.data_words.items():
                if sname == name:
                    data[off:off + 4] = self.ev(word).to_bytes(4, "big")
            if sec.code:
                for off in range(0, sec.size - 3, 4):
                    loc = program.code.get((name, off))
                    if isinstance(loc, Located):
                        data[off:off + 4] = self.word(loc, base + off).to_bytes(4, "big")
            self.map(base, max(sec.size, 4))
            self.write(base, bytes(data))

    def ev(self, term):
        return self.model.eval(term, model_completion=True).as_long()

    def word(self, loc, place):
        """The instruction word as ld leaves it at `place`."""
        i = loc.insn
        w = i.word
        if loc.imm16 is not None:
            w = w & ~0xFFFF | self.ev(loc.imm16) & 0xFFFF
        if loc.target is not None:
            if loc.target[0] == "code":
                to = self.bases[loc.target[1]] + loc.target[2]
            else:
                name = loc.target[1]
                to = self.called[name] if name in self.called else self.ev(self.program.externals[name])
            disp = (to - place) & MASK
            w = w & ~0x03FFFFFC | disp & 0x03FFFFFC if i.name == "b" else w & ~0xFFFC | disp & 0xFFFC
        return w

    def word_target(self, loc, place):
        """Where a b or bc at `place` goes when taken."""
        w = self.word(loc, place)
        disp = w & 0x03FFFFFC if loc.insn.name == "b" else w & 0xFFFC
        bits = 26 if loc.insn.name == "b" else 16
        disp = disp - (1 << bits) if disp >> (bits - 1) & 1 else disp
        return (disp if loc.insn.aa else place + disp) & MASK

    def map(self, lo, size):
        for a in range(lo & ~(PAGE - 1), lo + size, PAGE):
            self.memory.setdefault(a & MASK, bytearray(PAGE))

    def write(self, a, data):
        self.map(a, len(data))
        for j, b in enumerate(data):
            self.memory[(a + j) & ~(PAGE - 1) & MASK][(a + j) & (PAGE - 1)] = b

    def where(self, address):
        """(section, offset) of a code address, or None."""
        for name, base in self.bases.items():
            sec = self.program.sections[name]
            if sec.code and base <= address < base + sec.size:
                return name, address - base
        return None


def place_string(image, p, size):
    """p where the counterexample has it, if the string and its padding fit
    apart from everything else; else in an area of its own, with p's low
    bits kept, which code that reads by words may depend on."""
    span = size + PAD

    def free(lo):
        if lo <= PAGE or lo + span + 16 > 1 << 32:
            return False
        return not any(a < lo + span + 16 and lo - 16 < a + PAGE for a in image.memory) and \
            not (R1 - STACK_BELOW - PAGE < lo + span and lo < R1 + STACK_ABOVE + PAGE) and \
            not (LR - PAGE < lo + span and lo < LR + PAGE)
    return p if free(p) else STRING_AREA + (p & 0xFFF)


class Broken(Exception):
    """A claim broken on the run: `claims` them (contract.Claim, given as
    Claims or keys), `detail` what happened."""

    def __init__(self, claims, detail):
        self.claims = [c if isinstance(c, C.Claim) else C.claim(c) for c in claims]
        super().__init__(f"{', '.join(map(str, self.claims))}: {detail}")
        self.detail = detail


class Monitor:
    """The claims judged along one run."""

    def __init__(self, image, extent, p, string, entry):
        self.image, self.p, self.string = image, p, string
        self.section, self.lo, self.hi = extent
        self.entry = entry  # the registers at the entry: gpr, cr
        self.r1 = 0  # r1's offset from its entry value
        self.frame, self.chain = {}, []
        self.loaded, self.last = 0, None
        self.prev = None  # (address, Located) of the instruction that ran last
        self.steps = 0
        # As the bounded proof's bound: a run that loads each byte once,
        # each within the object's words, stops by then.
        self.limit = (len(string) + 3) * max(len(image.program.code), 1) + 64
        self.broken = None

    def fail(self, claims, detail):
        if self.broken is None:
            self.broken = Broken(claims, detail)
        raise self.broken

    # -- memory
    def stack(self, address):
        d = (address - R1) & MASK
        d = d - (1 << 32) if d >= 1 << 31 else d
        return d if -STACK_BELOW <= d < STACK_ABOVE else None

    def load(self, address, size, value):
        d = self.stack(address)
        if d is not None:
            for k in range(d, d + size):
                if k >= self.r1 and k not in self.frame:
                    self.fail(["stack_read"], f"reads entry r1{k:+d}")
            return
        if size != 1:
            self.fail(["byte_load"], f"a load of {size} bytes at {address:#x}")
        broken = []
        if address != (self.p + self.loaded) & MASK:
            broken.append("address")
        if self.loaded and self.last == 0:
            broken.append("nonzero")
        if broken:
            self.fail(broken, f"load #{self.loaded} at {address:#x}, p={self.p:#x}")
        self.loaded += 1
        self.last = value

    def store(self, address, size, value, insn):
        d = self.stack(address)
        if d is None:
            self.fail(["store"], f"stores {size} bytes at {address:#x}, off the stack")
        r1_after = d if insn.access and insn.access.update and insn.ra == 1 else self.r1
        if not (r1_after <= d and d + size <= 0 or C.LR_SAVE[0] <= d and d + size <= C.LR_SAVE[1]):
            self.fail(["store"], f"stores at entry r1{d:+d}, r1 at entry r1{r1_after:+d}")
        for bottom, _ in self.chain:
            if d < bottom + 4 and bottom < d + size:
                self.fail(["back_chain"], f"stores at entry r1{d:+d}, over the back chain word "
                                              f"of the frame at entry r1{bottom:+d}")
        stored = [value >> 8 * (size - 1 - j) & 0xFF for j in range(size)]
        lo, hi = C.LR_SAVE
        lr = LR.to_bytes(4, "big")
        if any(lo <= d + j < hi and byte != lr[d + j - lo] for j, byte in enumerate(stored)):
            self.fail(["lr_save_store"],
                      f"stores {value:#x} at entry r1{d:+d}, into the caller's LR save word")
        for j, byte in enumerate(stored):
            self.frame[d + j] = byte

    # -- instructions
    def stepped(self, r1, gpr):
        """After an instruction: r2 and r13 as at entry, then r1's rules."""
        broken = [C.claim("reserved", r=r) for r in C.RESERVED_GPR if gpr[r] != self.entry["gpr"][r]]
        if broken:
            self.fail(broken, "after the instruction at " + f"{self.prev[0]:#x}")
        new = (r1 - R1) & MASK
        new = new - (1 << 32) if new >= 1 << 31 else new
        old = self.r1
        if new == old:
            return
        if new > 0:
            self.fail(["r1_above_entry"], f"r1 at entry r1{new:+d}")
        if -new > C.FRAME_MAX:
            self.fail(["constant_stack"], f"r1 at entry r1{new:+d}")
        if new < old:
            word = [self.frame.get(new + j) for j in range(4)]
            if None in word or int.from_bytes(bytes(word), "big") != (R1 + old) & MASK:
                self.fail(["back_chain"], f"r1 moves to entry r1{new:+d}, and the word there "
                                              f"is not the old r1")
            self.chain.append((new, old))
        else:
            if new != 0 and all(c[0] != new for c in self.chain):
                self.fail(["back_chain"], f"r1 moves up to entry r1{new:+d}, inside a frame")
            self.chain = [c for c in self.chain if c[0] >= new]
        self.frame = {k: v for k, v in self.frame.items() if k >= new}
        self.r1 = new

    def transfer(self, pc):
        """Control moves from the last instruction to pc (not the caller's LR)."""
        a, loc = self.prev
        i = loc.insn
        if pc in self.image.stubs:
            self.fail(["calls_nothing"], f"calls {self.image.stubs[pc]}")
        if not i.is_branch:
            return
        # Taken, as the proof judges a taken branch: b always, bc when it
        # went to its target, an indirect branch when it left the next word.
        if i.name == "bc":
            taken = pc == self.image.word_target(loc, a)
        else:
            taken = i.name == "b" or pc != a + 4
        if not taken:
            return
        where = self.image.where(pc)
        if i.name in ("bclr", "bcctr") and where is None:
            self.fail(["return"], f"a {i.name} to {pc:#x}")
        sym = loc.symbol
        if sym is not None and sym.bind != "LOCAL":
            self.fail(["preemptible"], f"to the {sym.bind.lower()} {sym.name}")
        if i.lk and pc != a + 4:
            self.fail(["calls_nothing"], f"calls {pc:#x}")
        if where is None or where[0] != self.section or not self.lo <= where[1] < self.hi:
            self.fail(["within_routine"], f"to {pc:#x}")
        return i.name in ("b", "bc") and where[0] != loc.section

    def returned(self, gpr, cr):
        c = self.entry["gpr"][4] & 0xFF
        broken = []
        if not (self.loaded and self.last == 0):
            broken.append("all_read")
        matches = [n for n, b in enumerate(self.string) if b == c]
        want = (self.p + matches[-1]) & MASK if matches else 0
        if gpr[3] != want:
            broken.append("result")
        broken += [C.claim("kept_gpr", r=r) for r in C.KEPT_GPR if gpr[r] != self.entry["gpr"][r]]
        broken += [C.claim("kept_cr", b=b) for b in C.KEPT_CR
                   if (cr >> (31 - b) & 1) != (self.entry["cr"] >> (31 - b) & 1)]
        if broken:
            self.fail(broken, f"returns {gpr[3]:#x} having read {self.loaded} of "
                              f"{len(self.string)} bytes")


def run(image, entry_address, extent, entry, memory, p, string):
    """One run from `entry` (gpr, cr, xer, ctr; r1, r3 and LR are the
    run's), with `memory`, the bytes at p (the string and what follows it).
    None if it returns with every claim kept, else Broken."""
    uc = Uc(UC_ARCH_PPC, UC_MODE_PPC32 | UC_MODE_BIG_ENDIAN)
    for page, data in image.memory.items():
        uc.mem_map(page, PAGE)
        uc.mem_write(page, bytes(data))
    for lo, size in ((R1 - STACK_BELOW, STACK_BELOW + STACK_ABOVE), (LR, PAGE), (HELPERS, PAGE)):
        uc.mem_map(lo, size)
    lo = p & ~(PAGE - 1)
    uc.mem_map(lo, (p + len(memory) + PAD - lo + PAGE - 1) & ~(PAGE - 1))
    uc.mem_write(p, bytes(memory) + bytes([0xA5]) * PAD)
    uc.mem_write(HELPERS, U.MTXER_R0.to_bytes(4, "big") + U.MFXER_R0.to_bytes(4, "big"))
    gpr = list(entry["gpr"])
    gpr[1], gpr[3] = R1, p
    state = dict(entry, gpr=gpr, lr=LR)
    U.write_state(uc, state, HELPERS)
    mon = Monitor(image, extent, p, string, state)
    program = image.program

    def gprs(u):
        return [u.reg_read(r) & MASK for r in U.GPRS]

    def code(u, a, size, d):
        if mon.done:
            return
        if a == LR:  # the return: judged once the run stops
            u.emu_stop()
            return
        try:
            if mon.prev is not None:
                mon.stepped(u.reg_read(P.UC_PPC_REG_1) & MASK, gprs(u))
                if mon.transfer(a):
                    # ld's stub for a branch between sections: what it may
                    # leave in its registers and CTR, as the proof takes it.
                    for r in C.STUB_GPR:
                        u.reg_write(U.GPRS[r], STUB_VALUE)
                    u.reg_write(P.UC_PPC_REG_CTR, STUB_VALUE)
            mon.steps += 1
            if mon.steps > mon.limit:
                mon.fail(["termination"], f"runs past {mon.limit} instructions having loaded "
                                          f"{mon.loaded} bytes")
            where = image.where(a)
            loc = program.code.get(where) if where else None
            if not isinstance(loc, Located):
                raise Unrunnable(f"the run reaches {a:#x}, no instruction of the picture")
            mon.prev = (a, loc)
            if loc.insn.access and loc.insn.access.multiple:
                multiple(u, loc.insn)
        except (Broken, Unrunnable) as e:
            mon.stopped = e
            u.emu_stop()

    def multiple(u, i):
        # lmw and stmw move their words in qemu's helpers, which the memory
        # hooks do not see: their accesses as the architecture defines them.
        ea = ((u.reg_read(U.GPRS[i.ra]) if i.ra else 0) + i.imm) & MASK
        for n in i.registers():
            at = (ea + 4 * (n - i.rt)) & MASK
            if i.access.kind == "load":
                mon.load(at, 4, int.from_bytes(u.mem_read(at, 4), "big"))
            else:
                mon.store(at, 4, u.reg_read(U.GPRS[n]) & MASK, i)

    def access(u, kind, a, size, value, d):
        try:
            if mon.prev is None or mon.done:
                return
            if kind == UC_MEM_READ:
                mon.load(a & MASK, size, int.from_bytes(u.mem_read(a, size), "big"))
            else:
                mon.store(a & MASK, size, value & ((1 << 8 * size) - 1), mon.prev[1].insn)
        except Broken as e:
            mon.stopped = e
            u.emu_stop()

    def unmapped(u, kind, a, size, value, d):
        try:
            if kind in (UC_MEM_READ_UNMAPPED, UC_MEM_FETCH_UNMAPPED):
                if kind == UC_MEM_FETCH_UNMAPPED:
                    mon.stepped(u.reg_read(P.UC_PPC_REG_1) & MASK, gprs(u))
                    mon.transfer(a & MASK)
                    raise Unrunnable(f"the run reaches {a & MASK:#x}, outside its memory")
                mon.load(a & MASK, size, 0)
            else:
                mon.store(a & MASK, size, value & ((1 << 8 * size) - 1), mon.prev[1].insn)
            raise Unrunnable(f"an access of {size} bytes at {a & MASK:#x}, outside the run's memory")
        except (Broken, Unrunnable) as e:
            mon.stopped = e
        return False

    mon.stopped, mon.done = None, False
    uc.hook_add(UC_HOOK_CODE, code)
    uc.hook_add(UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, access)
    uc.hook_add(UC_HOOK_MEM_UNMAPPED, unmapped)
    try:
        uc.emu_start(entry_address, LR, count=mon.limit + 1)
    except UcError as e:
        if mon.stopped is None:
            mon.stopped = Unrunnable(f"qemu: {e}")
    if isinstance(mon.stopped, Broken):
        return mon.stopped
    if mon.stopped is not None:
        raise mon.stopped
    pc = uc.reg_read(P.UC_PPC_REG_PC) & MASK
    if pc != LR:
        return Broken(["termination"], f"no return within {mon.limit} instructions")
    mon.done = True  # the run of mfxer that reads XER back is no part of it
    out = U.read_state(uc, HELPERS)
    try:
        mon.stepped(out["gpr"][1], out["gpr"])
        a, loc = mon.prev
        if not (loc.insn.name == "bclr" or loc.insn.name == "bcctr" and not loc.insn.lk):
            mon.fail(["return"], f"a {loc.insn.mnemonic} to the caller's LR")
        mon.returned(out["gpr"], out["cr"])
    except Broken as e:
        return e
    return None


def string_of(memory):
    """The string that memory holds: its bytes up to the first 0, that included."""
    n = memory.index(0) if 0 in memory else len(memory)
    return bytes(memory[:n + 1])


def reproduce(program, entry_symbol, runs):
    """The first of `runs`, each (registers, p, the bytes at p), on which a
    claim breaks: (Broken, registers, p, string), or None when every run
    keeps every claim."""
    image = Image(program)
    sym = program.function(entry_symbol)
    extent = (sym.section, sym.value, sym.value + sym.size)
    entry_address = image.bases[sym.section] + sym.value
    for regs, p, memory in runs:
        memory = bytes(memory) if 0 in memory else bytes(memory) + b"\0"
        string = string_of(memory)
        at = place_string(image, p, len(memory))
        broken = run(image, entry_address, extent, regs, memory, at, string)
        if broken is not None:
            return broken, regs, at, string
    return None
