# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""What the project's checks and measurements know of 32-bit PowerPC code
beyond the proofs, and how they run it.

- Reading code: where a routine's code lies in a linked program, and its
  instructions, decoded by the tree's one decoder (ppc.decode) from the
  program's own bytes (ppc.elf); which of them read data, and where.
- Running it traced: qemu-ppc, one instruction per block, logging only the
  blocks inside given ranges, so that a count of them is exact.
- Running it timed: psim, GDB's simulator, whose timing models of the 601,
  603, 603e and 604 count cycles.

The contract check and the load-order test (tests/) and the benchmarks
(bench/) all import this module; the build puts its folder on PYTHONPATH.
"""
import os
import re
import subprocess
import tempfile

from ppc import elf
from ppc.decode import Unknown, decode_words


def run(*cmd):
    """The standard output of a command that must succeed."""
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def reads_data(insn):
    """A load of anything but the routine's own stack frame, which is
    addressed through r1 and holds no string."""
    acc = insn.access
    return bool(acc) and acc.kind == "load" and (acc.indexed or insn.ra != 1)


def effective_address(insn, gprs):
    """The address that a load or store reads or writes, given the
    registers before it runs."""
    base = gprs[insn.ra] if insn.ra else 0
    offset = gprs[insn.rb] if insn.access.indexed else insn.imm
    return (base + offset) & 0xFFFFFFFF


class Routine:
    """Where one routine's code lies in a linked program, and that code:
    ranges [(lo, hi)], code {address: Insn}."""

    def __init__(self, name, ranges, code):
        self.name, self.ranges, self.code = name, ranges, code

    def dfilter(self):
        """The ranges as qemu's -dfilter takes them."""
        return ",".join(f"{lo:#x}+{hi - lo:#x}" for lo, hi in self.ranges)


def find_routine(program, symbol, source):
    """The global function `symbol` and the local functions that follow
    the FILE symbol `source` (its cold parts, its helpers) in `program`."""
    linked = elf.load(program)
    ranges = []
    current_file = None
    for sym in linked.symbols:
        if sym.type == "FILE":
            current_file = sym.name
            continue
        if sym.type != "FUNC" or sym.size == 0:
            continue
        if (sym.bind == "GLOBAL" and sym.name == symbol) or \
                (sym.bind == "LOCAL" and current_file == source):
            if (sym.value, sym.value + sym.size) not in ranges:
                ranges.append((sym.value, sym.value + sym.size))
    if not ranges:
        raise SystemExit(f"{program}: no code found for {symbol}")
    code = {}
    for lo, hi in ranges:
        section = linked.at_address(lo)
        for offset, insn in decode_words(elf.words(section, lo - section.addr, hi - section.addr)):
            if isinstance(insn, Unknown):
                raise SystemExit(f"{program}: {symbol}: {insn}")
            code[section.addr + offset] = insn
    return Routine(symbol, sorted(ranges), code)


def qemu_trace(qemu, routine, program, *args, registers=False):
    """Runs `program args` under qemu, one instruction per block, logging
    the blocks inside `routine`. Returns (standard output, exit status,
    [(pc, gprs)]) with one step per instruction executed there; gprs, the
    32 registers before the step, only when `registers` is asked for."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace.log")
        flags = "nochain,exec" + (",cpu" if registers else "")
        done = subprocess.run([qemu, "-singlestep", "-d", flags, "-dfilter", routine.dfilter(),
                               "-D", log, program, *args], capture_output=True, text=True)
        with open(log) as f:
            text = f.read()
    steps = []
    for block in re.split(r"^(?=Trace )", text, flags=re.M):
        m = re.match(r"Trace \d+: \S+ \[[0-9a-f]+/([0-9a-f]+)/", block)
        if not m:
            continue
        gprs = []
        for g in re.finditer(r"^GPR\d\d((?: [0-9a-f]{16}){4})", block, re.M):
            gprs += [int(v, 16) & 0xFFFFFFFF for v in g.group(1).split()]
        steps.append((int(m.group(1), 16), gprs))
    return done.stdout, done.returncode, steps


def psim_cycles(psim, model, program, *args):
    """The cycles that psim's timing model of `model` (601, 603, 603e,
    604) counts for a whole run of `program args`, which must exit 0."""
    done = subprocess.run([psim, "-e", "linux", "-m", model, "-I", program, *args],
                          capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise SystemExit(f"psim -m {model} {program} {' '.join(args)}: exit status "
                         f"{done.returncode}\n{done.stderr}")
    m = re.search(r"executed\s+([\d,]+) cycles", done.stdout)
    if not m:
        raise SystemExit(f"psim -m {model}: no cycle count in its report")
    return int(m.group(1).replace(",", ""))
