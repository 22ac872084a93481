# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Beside layer 4: the symbolic runner checked as it runs, against qemu's
PowerPC translator (Debian's python3-unicorn), on whole objects.

Each case links the object at random concrete addresses and runs one of
its global functions twice from the same machine state: in Unicorn, on the
bytes that an independent linker (here) put in memory, and in the symbolic
runner (run.py), on the object as the proofs see it: every section at a
symbolic base, every relocation a term, every register at entry a
variable. The symbolic run is evaluated at the case's values (a z3 model
of the bases and the registers): a branch follows the side that its
condition takes there, and the other side is dropped. Compared, in order:
each load's address and size, each store's address, size and value, each
call of an external function with every GPR, CR and LR at it; and at the
return, the return address and every register (GPRs, CR, all of XER, LR,
CTR), which covers the result and every register that the convention
says a routine keeps.

A case draws: where each section lies, in some cases across a 64 KiB
boundary; where the stack lies, its r1 in some cases on a 64 KiB boundary
(so that a frame's negative displacement carries across it); where the
string lies, in some cases across a 64 KiB boundary, in some ending at the
top of memory, in some null; the string's bytes, ch (r4, its high bits
random); and every other register, leaning on the edge values. An external
function (kern_assert) is a bare return in both runs.

The runner is reached through one adapter, Runner and its Policy Follow,
which hold all that this check knows of run.py.

    runner_check.py OBJECT... [--cases N] [--seed S] [--plant FAULT]

--plant plants one of unicorn_check.PLANTS in the semantics first, which
this check must then find. It ends with "N passed, N failed".
"""
import argparse
import random
import sys
import time

import tally
import z3
from unicorn import (UC_ARCH_PPC, UC_HOOK_CODE, UC_HOOK_MEM_READ, UC_HOOK_MEM_WRITE,
                     UC_MODE_BIG_ENDIAN, UC_MODE_PPC32, Uc, UcError)
from unicorn import ppc_const as P

from ppc import elf as elfmod
from ppc import run as R
from ppc import semantics as S
from ppc import unicorn_check as U
from ppc.concrete import PAGE
from ppc.decode import BLR
from ppc.semantics import MASK

TOP = 1 << 32
MAX_STEPS = 20000
STACK_BELOW = 0x2000  # the bytes mapped below the caller's r1
CODE_REACH = 0x1000000  # code and stubs lie this close together, in reach of a 24-bit branch


class Differ(Exception):
    """A run that cannot be compared: it faulted, was refused, or did not return."""


# -- the runner, through one adapter

class Runner:
    """All that this check uses of run.py: the object as the runner loads
    it, its symbolic bases, and one run followed along a case's values."""

    def __init__(self, path):
        self.program = R.Program(path)

    def bases(self):
        """section name -> its symbolic base; external name -> its symbolic address."""
        return dict(self.program.base), dict(self.program.externals)

    def data_read(self, section, offset, size):
        return self.program.read(section, offset, size)

    def run(self, entry, machine, follow):
        sym = self.program.function(entry)
        path = R.Path(machine, [], (sym.section, sym.value))
        try:
            R.explore(self.program, R.Solver(), follow, [path])
        except R.Refused as e:
            raise Differ(f"the runner refused: {e}")
        except R.Failed as e:
            raise Differ(f"the runner failed: {e}")


class Follow(R.Policy):
    """The run along one case: conditions and addresses evaluated at the
    case's values; memory the case's bytes, the object's data as the
    runner's linker model gives it, and what the run itself stored."""

    prune_forks = False
    max_steps = MAX_STEPS

    def __init__(self, case, runner, ev, holds):
        self.case, self.runner, self.ev, self.holds = case, runner, ev, holds
        self.loads, self.stores, self.calls = [], [], []
        self.stored = {}  # address -> byte term
        self.final = None
        self.checked = set()

    def stop(self, path):
        for c in path.cond:
            if c.get_id() not in self.checked:
                if not self.holds(c):
                    return True  # the side of a branch that this case does not take
                self.checked.add(c.get_id())
        return False

    def load(self, path, loc, address, size):
        a = self.ev(address)
        self.loads.append((a, size))
        span = [(a + j) & MASK for j in range(size)]
        if not any(b in self.stored for b in span):
            at = self.case.section_at(a, size)
            if at is not None:
                return self.runner.data_read(*at, size)
        parts = [self.stored.get(b, S.bv(self.case.byte(b), 8)) for b in span]
        return z3.Concat(*parts) if size > 1 else parts[0]

    def store(self, path, loc, address, size, value):
        a = self.ev(address)
        self.stores.append((a, size, self.ev(value)))
        for j in range(size):
            self.stored[(a + j) & MASK] = z3.Extract(8 * (size - j) - 1, 8 * (size - j - 1), value)

    def aligned(self, path, address, size):
        return self.ev(address) % size == 0

    def call(self, path, loc, name):
        m = path.m
        self.calls.append((name, [self.ev(g) for g in m.gpr], self.ev(m.cr_word()), self.ev(m.lr)))

    def resolve_return(self, path, target):
        return self.ev(target) == self.case.lr & ~3

    def ret(self, path, loc):
        # The runner returns on the taken side of a conditional return
        # (beqlr) as it meets it, before any stop: a side that this case
        # does not take is dropped here, as stop drops a branch's.
        if self.stop(path):
            return
        if self.final is not None:
            raise Differ("the run returns twice")
        self.final = U.machine_state(path.m, self.ev)
        self.final["pc"] = self.case.lr & ~3


def symbolic_run(runner, case):
    """What the runner does on a case: (loads, stores, calls, final state)."""
    bases, externals = runner.bases()
    m = S.Machine.fresh("entry.")
    facts = [var == case.bases[name] for name, var in bases.items()]
    facts += [var == case.stubs[name] for name, var in externals.items()]
    facts += [g == v for g, v in zip(m.gpr, case.gpr)]
    facts += [b == bool(case.cr >> (31 - i) & 1) for i, b in enumerate(m.cr)]
    facts += [m.xer_word() == case.xer, m.lr == case.lr, m.ctr == case.ctr]
    solver = z3.Solver()
    solver.add(*facts)
    if solver.check() != z3.sat:
        raise Differ("the case's values do not fit the runner's machine")
    model = solver.model()

    def ev(t):
        return model.eval(t, model_completion=True).as_long()

    def holds(c):
        return z3.is_true(model.eval(c, model_completion=True))

    follow = Follow(case, runner, ev, holds)
    runner.run(case.entry, m, follow)
    if follow.final is None:
        raise Differ("the run never returns")
    return follow.loads, follow.stores, follow.calls, follow.final


# -- the case and the independent linker

class Case:
    """One draw: the placements, the memory's bytes and the registers."""

    def __init__(self):
        self.bases, self.stubs, self.regions = {}, {}, []
        self.pages = {}  # page address -> bytearray
        self.sections = {}  # name -> (base, size), of data sections

    def byte(self, a):
        page = self.pages.get(a & ~(PAGE - 1))
        if page is None:
            raise Differ(f"the runner reads {a:#x}, which the case does not map")
        return page[a & (PAGE - 1)]

    def write(self, a, data):
        for j, b in enumerate(data):
            self.pages[(a + j) & ~(PAGE - 1) & MASK][(a + j) & (PAGE - 1)] = b

    def section_at(self, a, size):
        for name, (base, length) in self.sections.items():
            if base <= a and a + size <= base + length:
                return name, a - base
        return None


class Placer:
    """Non-overlapping regions of whole pages, drawn at random."""

    def __init__(self, rng, case):
        self.rng, self.case = rng, case

    def free(self, lo, hi):
        if lo < 0 or hi > TOP or hi <= lo:
            return False
        plo, phi = lo & ~(PAGE - 1), (hi + PAGE - 1) & ~(PAGE - 1)
        return all(phi <= a or b <= plo for a, b in self.case.regions)

    def take(self, lo, hi):
        plo, phi = lo & ~(PAGE - 1), (hi + PAGE - 1) & ~(PAGE - 1)
        self.case.regions.append((plo, phi))
        for a in range(plo, phi, PAGE):
            self.case.pages[a] = bytearray(self.rng.randbytes(PAGE))

    def place(self, size, align, draw):
        """An address from draw() that is aligned and whose [a, a+size) is free."""
        for _ in range(1000):
            a = draw() & ~(align - 1) & MASK
            if self.free(a, a + max(size, 1)):
                self.take(a, a + max(size, 1))
                return a
        raise RuntimeError("no room for a region")


def _across_boundary(rng, size, lo=0, hi=TOP):
    """An address from which `size` bytes straddle a 64 KiB boundary in [lo, hi)."""
    b = rng.randrange(max(lo >> 16, 1), hi >> 16) << 16
    return b - rng.randrange(1, max(size, 2))


def link(elf, case):
    """The allocated sections' bytes at the case's bases, relocated as the
    ELF PowerPC ABI says, with the external functions at their stubs."""
    images = {s.name: bytearray(s.data) for s in elf.sections
              if s.alloc and s.type != elfmod.SHT_NOBITS}
    for r in elf.relocations:
        if r.section not in images:
            continue
        sym, img = r.symbol, images[r.section]
        if sym.shndx == elfmod.SHN_UNDEF:
            s_addr = case.stubs[sym.name]
        else:
            s_addr = case.bases[sym.section] + sym.value
        place = case.bases[r.section] + r.offset
        value = (s_addr + r.addend) & MASK
        if r.type.startswith("R_PPC_REL16"):
            value = (value - place) & MASK
        halves = {"LO": value & 0xFFFF, "HI": value >> 16, "HA": (value + 0x8000) >> 16 & 0xFFFF}
        kind, _, half = r.type.rpartition("_")
        if r.type == "R_PPC_ADDR32":
            img[r.offset:r.offset + 4] = value.to_bytes(4, "big")
        elif kind in ("R_PPC_ADDR16", "R_PPC_REL16") and half in halves:
            img[r.offset:r.offset + 2] = halves[half].to_bytes(2, "big")
        elif r.type in ("R_PPC_REL24", "R_PPC_LOCAL24PC", "R_PPC_PLTREL24"):
            # With no PLT, a PLTREL24 call goes straight to its target; its
            # addend locates the GOT for a PLT stub.
            target = s_addr if r.type == "R_PPC_PLTREL24" else value
            disp = (target - place) & MASK
            if not (disp < 1 << 25 or disp >= TOP - (1 << 25)) or disp & 3:
                raise RuntimeError(f"{r.type} at {r.section}+{r.offset:#x} out of reach")
            word = int.from_bytes(img[r.offset:r.offset + 4], "big")
            img[r.offset:r.offset + 4] = (word & 0xFC000003 | disp & 0x03FFFFFC).to_bytes(4, "big")
        else:
            raise RuntimeError(f"{r.type}: a relocation this linker does not know")
    return images


def _string(rng, length, ch):
    out = []
    for _ in range(length):
        r = rng.random()
        if r < 0.2 and ch:
            out.append(ch)
        elif r < 0.3 and out:
            out.append(out[-1])
        elif r < 0.45:
            out.append(rng.randrange(0x80, 0x100))
        else:
            out.append(rng.randrange(1, 0x100))
    return bytes(out)


def draw_case(rng, elf, entries):
    case = Case()
    placer = Placer(rng, case)
    case.entry = rng.choice(entries)
    code = [s for s in elf.sections if s.alloc and s.code]
    data = [s for s in elf.sections if s.alloc and not s.code]
    anchor = rng.randrange(0, TOP - CODE_REACH - PAGE)
    near = lambda: anchor + rng.randrange(CODE_REACH)
    anywhere = lambda: rng.randrange(TOP)
    for s in code + data:
        draw = near if s.code else anywhere
        if rng.random() < 0.3:
            lo = anchor if s.code else 0
            hi = anchor + CODE_REACH if s.code else TOP
            draw = lambda lo=lo, hi=hi, size=s.size: _across_boundary(rng, size, lo, hi)
        case.bases[s.name] = placer.place(s.size, max(s.align, 1), draw)
        if s.type != elfmod.SHT_NOBITS and not s.code:
            case.sections[s.name] = (case.bases[s.name], s.size)
    externals = sorted({r.symbol.name for r in elf.relocations
                        if r.symbol.shndx == elfmod.SHN_UNDEF})
    for name in externals:
        case.stubs[name] = placer.place(4, 4, near)
        case.write(case.stubs[name], BLR.to_bytes(4, "big"))
    for name, img in link(elf, case).items():
        case.write(case.bases[name], img)
    case.helpers = placer.place(8, 4, anywhere)
    case.write(case.helpers, U.MTXER_R0.to_bytes(4, "big") + U.MFXER_R0.to_bytes(4, "big"))
    case.lr = placer.place(4, 4, anywhere)

    # The stack: r1 16-byte aligned, in some cases on a 64 KiB boundary.
    if rng.random() < 0.25:
        stack = lambda: rng.randrange(1, TOP >> 16) << 16
    else:
        stack = lambda: rng.randrange(STACK_BELOW, TOP - PAGE)
    for _ in range(1000):
        r1 = stack() & ~15
        if placer.free(r1 - STACK_BELOW, r1 + 64):
            placer.take(r1 - STACK_BELOW, r1 + 64)
            break
    else:
        raise RuntimeError("no room for the stack")

    r = rng.random()
    length = rng.randrange(4) if r < 0.3 else rng.randrange(4, 24) if r < 0.75 else rng.randrange(24, 80)
    ch = rng.choice([0, 0xFF, 0x80, 0x7F, rng.randrange(1, 0x100), rng.randrange(1, 0x100)])
    s = _string(rng, length, ch)
    if s and rng.random() < 0.3:
        ch = rng.choice(s)
    where = rng.random()
    if where < 0.15:
        p = 0
    else:
        if where < 0.4:
            draw = lambda: _across_boundary(rng, length + 1)
        elif where < 0.55:
            draw = lambda: TOP - (length + 1)
        else:
            draw = anywhere
        p = placer.place(length + 1, 1, draw)
        case.write(p, s + b"\0")
    case.string, case.ch = s, ch

    gpr = [U.random_value(rng) for _ in range(32)]
    gpr[1], gpr[3] = r1, p
    gpr[4] = (rng.choice([0, 0xFFFFFF00, rng.getrandbits(32)]) & ~0xFF) | ch
    case.gpr = gpr
    case.cr = U.all_ones_or_random(rng)
    case.xer = U.all_ones_or_random(rng) & xer_held()
    case.ctr = U.random_value(rng)
    return case


# -- qemu

_HELD = []


def xer_held():
    """The bits of XER that the machine holds (a case's XER is one it can)."""
    if not _HELD:
        _HELD.append(U.Executor().xer_held)
    return _HELD[0]


def multiple_words(elf):
    """(section, offset) of each lmw and stmw word in the code."""
    return [(s.name, off) for s in elf.sections if s.alloc and s.code
            for off, w in elfmod.words(s) if w >> 26 in (46, 47)]


def _multiple_accesses(u, a, loads, stores):
    """lmw and stmw, whose words qemu moves in helpers that Unicorn's memory
    hooks do not see: their accesses as the architecture defines them, at
    qemu's registers before the instruction, a word for each register from
    rT (rS) up at ascending addresses."""
    w = int.from_bytes(u.mem_read(a, 4), "big")
    rt, ra, d = w >> 21 & 31, w >> 16 & 31, (w & 0xFFFF ^ 0x8000) - 0x8000
    ea = ((u.reg_read(U.GPRS[ra]) if ra else 0) + d) & MASK
    for n in range(rt, 32):
        if w >> 26 == 46:
            loads.append(((ea + 4 * (n - rt)) & MASK, 4))
        else:
            stores.append(((ea + 4 * (n - rt)) & MASK, 4, u.reg_read(U.GPRS[n]) & MASK))


def qemu_run(case, entry_address, multiples=()):
    uc = Uc(UC_ARCH_PPC, UC_MODE_PPC32 | UC_MODE_BIG_ENDIAN)
    for page, data in case.pages.items():
        uc.mem_map(page, PAGE)
        uc.mem_write(page, bytes(data))
    U.write_state(uc, {"gpr": case.gpr, "cr": case.cr, "xer": case.xer, "lr": case.lr, "ctr": case.ctr},
                  case.helpers)
    loads, stores, calls = [], [], []
    uc.hook_add(UC_HOOK_MEM_READ, lambda u, kind, a, size, v, d: loads.append((a, size)))
    uc.hook_add(UC_HOOK_MEM_WRITE,
                lambda u, kind, a, size, v, d: stores.append((a, size, v & ((1 << 8 * size) - 1))))
    stub_names = {a: n for n, a in case.stubs.items()}

    def at_stub(u, a, size, d):
        if a in stub_names:
            calls.append((stub_names[a], [u.reg_read(r) & MASK for r in U.GPRS],
                          u.reg_read(P.UC_PPC_REG_CR) & MASK, u.reg_read(P.UC_PPC_REG_LR) & MASK))
    for a in stub_names:
        uc.hook_add(UC_HOOK_CODE, at_stub, begin=a, end=a + 3)
    for a in multiples:
        uc.hook_add(UC_HOOK_CODE, lambda u, a, size, d: _multiple_accesses(u, a, loads, stores),
                    begin=a, end=a + 3)
    try:
        uc.emu_start(entry_address, case.lr, count=MAX_STEPS)
    except UcError as e:
        pc = uc.reg_read(P.UC_PPC_REG_PC) & MASK
        raise Differ(f"qemu: {e} at {pc:#x}")
    pc = uc.reg_read(P.UC_PPC_REG_PC) & MASK
    if pc != case.lr:
        raise Differ(f"qemu: no return within {MAX_STEPS} instructions (at {pc:#x})")
    loads_seen = len(loads)
    final = U.read_state(uc, case.helpers)
    del loads[loads_seen:]
    return loads, stores, calls, final


# -- the comparison

def _sequence_differences(want, got, what, show):
    for n, (x, y) in enumerate(zip(want, got)):
        if x != y:
            return [f"{what} #{n}: {show(x)} (qemu) vs {show(y)}"]
    if len(want) != len(got):
        return [f"{len(want)} {what}s (qemu) vs {len(got)}"]
    return []


def differences(want, got):
    (wl, ws, wc, wf), (gl, gs, gc, gf) = want, got
    out = _sequence_differences(wl, gl, "load", lambda x: f"{x[1]} bytes at {x[0]:#x}")
    out += _sequence_differences(ws, gs, "store", lambda x: f"{x[1]} bytes of {x[2]:#x} at {x[0]:#x}")
    out += _sequence_differences([c[0] for c in wc], [c[0] for c in gc], "call", str)
    for n, (x, y) in enumerate(zip(wc, gc)):
        out += U.state_differences({"gpr": x[1], "cr": x[2], "lr": x[3]},
                                   {"gpr": y[1], "cr": y[2], "lr": y[3]}, f"at call #{n}")
    return out + U.state_differences(wf, gf, "at the return")


def entries(elf):
    return sorted(s.name for s in elf.symbols if s.type == "FUNC" and s.bind == "GLOBAL"
                  and s.shndx != elfmod.SHN_UNDEF)


def check_object(path, rng, cases, figures, shown):
    elf = elfmod.load(path)
    runner = Runner(path)
    names = entries(elf)
    if not names:
        print(f"FAIL {path}: no global function to run")
        return 0, 1
    symbols = {s.name: s for s in elf.symbols if s.name in names}
    multiples = multiple_words(elf)
    passed = failed = 0
    for n in range(cases):
        case = draw_case(rng, elf, names)
        sym = symbols[case.entry]
        what = (f"{path} case {n}: {case.entry}, p={case.gpr[3]:#x}, ch={case.ch:#x}, "
                f"{len(case.string)} bytes, r1={case.gpr[1]:#x}, "
                + ", ".join(f"{k}@{v:#x}" for k, v in case.bases.items()))
        try:
            want = qemu_run(case, case.bases[sym.section] + sym.value,
                            [case.bases[s] + off for s, off in multiples])
            got = symbolic_run(runner, case)
            diff = differences(want, got)
        except Differ as e:
            diff = [str(e)]
        if diff:
            failed += 1
            if shown[0] < 6:
                shown[0] += 1
                print(f"DIFF {what}: " + "; ".join(diff[:4]))
            continue
        passed += 1
        figures["loads"] += len(want[0])
        figures["stores"] += len(want[1])
        figures["calls"] += len(want[2])
        figures["null"] += case.gpr[3] == 0
    return passed, failed


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("objects", nargs="+")
    ap.add_argument("--cases", type=int, default=150, help="cases for each object")
    ap.add_argument("--seed", type=int, default=16)
    ap.add_argument("--plant")
    args = ap.parse_args(argv)
    if args.plant:
        U.plant_fault(args.plant)
    rng = random.Random(args.seed)
    figures = {"loads": 0, "stores": 0, "calls": 0, "null": 0}
    shown = [0]
    passed = failed = 0
    t = time.process_time()
    for path in args.objects:
        p, f = check_object(path, rng, args.cases, figures, shown)
        passed, failed = passed + p, failed + f
    print(f"{len(args.objects)} objects, {passed + failed} cases ({figures['null']} of the passed "
          f"with p null); compared {figures['loads']} loads, {figures['stores']} stores, "
          f"{figures['calls']} calls; {time.process_time() - t:.1f} s of CPU")
    if args.plant:
        ok = failed > 0
        print(f"planted {args.plant}: {failed} of {passed + failed} cases differ from qemu")
        return tally.end(int(ok), int(not ok))
    return tally.end(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
