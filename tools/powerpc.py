"""What the project's checks and measurements know of 32-bit PowerPC code,
and how they run it.

- Reading code: a line of GNU objdump's disassembly, which mnemonics load
  data and which load a byte, and where a routine's code lies in a linked
  program (readelf's symbols, objdump's disassembly).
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

_LINE = re.compile(r"^[ \t]*([0-9a-f]+):[ \t]+(?:[0-9a-f]{2} ){4}[ \t]*(\S+)[ \t]*([^<\s]*)")
_BYTE_LOADS = {"lbz", "lbzu", "lbzx", "lbzux"}
_NOT_LOADS = {"li", "lis", "la"}  # mnemonics that start with l but load nothing


def run(*cmd):
    """The standard output of a command that must succeed."""
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def instruction(line):
    """(address, mnemonic, operands) of a disassembly line, or None."""
    m = _LINE.match(line)
    return (int(m.group(1), 16), m.group(2), m.group(3)) if m else None


def is_byte_load(mnemonic):
    return mnemonic in _BYTE_LOADS


def loads_data(mnemonic, operands):
    """A load of anything but the routine's own stack frame, which is
    addressed through r1 and holds no string."""
    return mnemonic.startswith("l") and mnemonic not in _NOT_LOADS \
        and not operands.endswith("(r1)")


def effective_address(operands, gprs):
    """The address that a D-form (rT,d(rA)) or X-form (rT,rA,rB) load reads,
    given the registers before it runs; None for any other form."""
    m = re.fullmatch(r"r\d+,(-?\d+)\((r?)(\d+)\)", operands)
    if m:
        base = gprs[int(m.group(3))] if m.group(2) and int(m.group(3)) else 0
        return (base + int(m.group(1))) & 0xFFFFFFFF
    m = re.fullmatch(r"r\d+,(r?)(\d+),r(\d+)", operands)
    if m:
        base = gprs[int(m.group(2))] if m.group(1) and int(m.group(2)) else 0
        return (base + gprs[int(m.group(3))]) & 0xFFFFFFFF
    return None


class Routine:
    """Where one routine's code lies in a linked program, and that code:
    ranges [(lo, hi)], code {address: (mnemonic, operands)}."""

    def __init__(self, name, ranges, code):
        self.name, self.ranges, self.code = name, ranges, code

    def dfilter(self):
        """The ranges as qemu's -dfilter takes them."""
        return ",".join(f"{lo:#x}+{hi - lo:#x}" for lo, hi in self.ranges)


def find_routine(readelf, objdump, program, symbol, source):
    """The global function `symbol` and the local functions that follow
    the FILE symbol `source` (its cold parts, its helpers) in `program`."""
    ranges = []
    current_file = None
    for line in run(readelf, "-s", "-W", program).splitlines():
        f = line.split()
        if len(f) < 8 or not re.fullmatch(r"\d+:", f[0]):
            continue
        value, size, kind, bind, name = int(f[1], 16), int(f[2], 0), f[3], f[4], f[7]
        if kind == "FILE":
            current_file = name
            continue
        if kind != "FUNC" or size == 0:
            continue
        if (bind == "GLOBAL" and name == symbol) or (bind == "LOCAL" and current_file == source):
            if (value, value + size) not in ranges:
                ranges.append((value, value + size))
    if not ranges:
        raise SystemExit(f"{program}: no code found for {symbol}")
    code = {}
    for lo, hi in ranges:
        dump = run(objdump, "-d", "-w", f"--start-address={lo:#x}",
                   f"--stop-address={hi:#x}", program)
        for insn in filter(None, map(instruction, dump.splitlines())):
            code[insn[0]] = insn[1:]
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
