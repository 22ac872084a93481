#!/usr/bin/env python3
"""Counts the PowerPC instructions that strrchr executes, under qemu-ppc.

    instruction_counts.py table       --driver D [options]
    instruction_counts.py check-loads --driver D [options]

The driver (strrchr_trace_driver, linked statically with the delivered
object and the baseline) makes one call per run. qemu runs it one
instruction per block (-singlestep, -d nochain,exec) and logs only the
blocks inside the routine's code: the exported function and the local
helpers of its source file (-dfilter), so the count is exact and the same
on every run.

table        prints the counts for ours and the baseline, the per-byte
             figures and the targets, and fails if a target is missed.
check-loads  replays the trace with the registers (-d cpu) and checks the
             read discipline: a string of length N is read by exactly N+1
             loads, each of one byte, at the string's addresses in order,
             and nothing else is read but the routine's own stack frame.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from ppc_code import instruction, is_byte_load, loads_data  # noqa: E402

LENGTH = 4096
FRAME_OR_GOT = {"stwu", "mflr", "bcl"}  # a stack frame, or the GOT pointer's set-up


class Routine:
    """The code ranges of one routine in the linked driver, and its code."""

    def __init__(self, name, ranges, code):
        self.name, self.ranges, self.code = name, ranges, code

    def dfilter(self):
        return ",".join(f"{lo:#x}+{hi - lo:#x}" for lo, hi in self.ranges)


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def find_routines(args):
    """ours: PREFIXstrrchr and the local functions of strrchr.cpp;
    baseline: baseline_strrchr and those of baseline_strrchr.cpp."""
    wanted = {"ours": (args.prefix + "strrchr", "strrchr.cpp"),
              "baseline": ("baseline_strrchr", "baseline_strrchr.cpp")}
    ranges = {k: [] for k in wanted}
    current_file = None
    for line in run(args.readelf, "-s", "-W", args.driver).splitlines():
        f = line.split()
        if len(f) < 8 or not re.fullmatch(r"\d+:", f[0]):
            continue
        value, size, kind, bind, name = int(f[1], 16), int(f[2], 0), f[3], f[4], f[7]
        if kind == "FILE":
            current_file = name
            continue
        if kind != "FUNC" or size == 0:
            continue
        for key, (symbol, source) in wanted.items():
            if (bind == "GLOBAL" and name == symbol) or (bind == "LOCAL" and current_file == source):
                if (value, value + size) not in ranges[key]:
                    ranges[key].append((value, value + size))
    routines = {}
    for key, rs in ranges.items():
        if not rs:
            sys.exit(f"{args.driver}: no code found for {wanted[key][0]}")
        code = {}
        for lo, hi in rs:
            dump = run(args.objdump, "-d", "-w", f"--start-address={lo:#x}",
                       f"--stop-address={hi:#x}", args.driver)
            for insn in filter(None, map(instruction, dump.splitlines())):
                code[insn[0]] = insn[1:]
        routines[key] = Routine(key, sorted(rs), code)
    return routines


def trace(args, routine, length, pattern, ch, registers=False):
    """Runs one call; returns (string address, result, [(pc, gprs)])."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace.log")
        flags = "nochain,exec" + (",cpu" if registers else "")
        out = run(args.qemu, "-singlestep", "-d", flags, "-dfilter", routine.dfilter(),
                  "-D", log, args.driver, routine.name, str(length), pattern, str(ch))
        with open(log) as f:
            text = f.read()
    address = int(re.search(r"^string (\S+)", out, re.M).group(1), 0)
    result = re.search(r"^result (\S+)", out, re.M).group(1)
    steps = []
    for block in re.split(r"^(?=Trace )", text, flags=re.M):
        m = re.match(r"Trace \d+: \S+ \[[0-9a-f]+/([0-9a-f]+)/", block)
        if not m:
            continue
        gprs = []
        for g in re.finditer(r"^GPR\d\d((?: [0-9a-f]{16}){4})", block, re.M):
            gprs += [int(v, 16) & 0xFFFFFFFF for v in g.group(1).split()]
        steps.append((int(m.group(1), 16), gprs))
    return address, result, steps


def expected(length, pattern, ch):
    if length < 0:
        return "null"
    s = bytes((pattern * (length // max(len(pattern), 1) + 1))[:length], "latin-1") + b"\0"
    i = s.rfind(bytes([ch & 0xFF]))
    return "null" if i < 0 else str(i)


def count(args, routine, length, pattern, ch):
    _, result, steps = trace(args, routine, length, pattern, ch)
    want = expected(length, pattern, ch)
    if result != want:
        sys.exit(f"{routine.name}: length {length} pattern {pattern!r} ch {ch}: "
                 f"result {result}, expected {want}")
    mnemonics = {routine.code.get(pc, ("?", ""))[0] for pc, _ in steps}
    return len(steps), mnemonics


def table(args):
    routines = find_routines(args)
    cases = [
        ("empty", "empty string, search byte 'a'", 0, "x", ord("a")),
        ("empty0", "empty string, search byte 0", 0, "x", 0),
        ("none", f"{LENGTH} bytes, no match", LENGTH, "x", ord("a")),
        ("all", f"{LENGTH} bytes, all match", LENGTH, "a", ord("a")),
        ("zero", f"{LENGTH} bytes, search byte 0", LENGTH, "x", 0),
        ("alt", f"{LENGTH} bytes, every other byte matches", LENGTH, "xa", ord("a")),
        ("null", "null string (up to kern_assert)", -1, "x", ord("a")),
    ]
    counts, used = {}, {}
    for key, _, length, pattern, ch in cases:
        for name, routine in routines.items():
            if key == "null" and name == "baseline":
                continue  # the plain loop takes no null string
            counts[name, key], used[name, key] = count(args, routine, length, pattern, ch)

    print(f"Instructions executed inside strrchr, {os.path.basename(args.object)}, "
          "counted under qemu-ppc\n")
    print("| case | ours | baseline | baseline / ours |")
    print("| --- | ---: | ---: | ---: |")
    for key, title, *_ in cases:
        o, b = counts.get(("ours", key)), counts.get(("baseline", key))
        print(f"| {title} | {o} | " + (f"{b} | {b / o:.2f} |" if b is not None else "n/a | n/a |"))
    print()
    inputs = {key: (pattern, ch) for key, _, _, pattern, ch in cases}
    per_byte = [("no match", "none", "empty", 4.0), ("all match", "all", "empty", 3.0),
                ("search byte 0", "zero", "empty0", 3.0)]
    print(f"Per byte: (count at {LENGTH} - count at 0) / {LENGTH}; the marginal cost is "
          f"(count at {2 * LENGTH} - count at {LENGTH}) / {LENGTH}\n")
    print("| per byte | ours | marginal | baseline | baseline / ours | target | met |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | :---: |")
    missed = []
    for title, key, empty, target in per_byte:
        o = (counts["ours", key] - counts["ours", empty]) / LENGTH
        b = (counts["baseline", key] - counts["baseline", empty]) / LENGTH
        longer, _ = count(args, routines["ours"], 2 * LENGTH, *inputs[key])
        marginal = (longer - counts["ours", key]) / LENGTH
        met = round(o, 1) <= target  # the target's own precision
        missed += [] if met else [f"{title}: {o:.3f} per byte > {target}"]
        print(f"| {title} | {o:.3f} | {marginal:.3f} | {b:.3f} | {b / o:.2f} | <= {target:.1f} | "
              f"{'yes' if met else 'no'} |")
    print()
    fixed = []
    for key in ("empty", "empty0"):
        if counts["ours", key] > 16:
            fixed.append(f"{key}: {counts['ours', key]} instructions > 16")
    for key in ("empty", "empty0", "none", "all", "zero", "alt"):
        frame = used["ours", key] & FRAME_OR_GOT
        if frame:
            fixed.append(f"{key}: the normal path sets up a frame or the GOT pointer ({sorted(frame)})")
    print("Empty string at most 16 instructions, and no stack frame or GOT pointer "
          f"on the normal path: {'no' if fixed else 'yes'}")
    missed += fixed
    for m in missed:
        print(f"MISSED: {m}")
    return 1 if missed else 0


def effective_address(operands, gprs):
    m = re.fullmatch(r"r\d+,(-?\d+)\((r?)(\d+)\)", operands)  # D-form: rT,d(rA)
    if m:
        base = gprs[int(m.group(3))] if m.group(2) and int(m.group(3)) else 0
        return (base + int(m.group(1))) & 0xFFFFFFFF
    m = re.fullmatch(r"r\d+,(r?)(\d+),r(\d+)", operands)  # X-form: rT,rA,rB
    if m:
        base = gprs[int(m.group(2))] if m.group(1) and int(m.group(2)) else 0
        return (base + gprs[int(m.group(3))]) & 0xFFFFFFFF
    return None


def check_loads(args):
    routine = find_routines(args)["ours"]
    cases = [(n, pattern, ch) for n in (0, 1, 2, 3, 7, 8, 64, 255)
             for pattern, ch in (("x", ord("a")), ("a", ord("a")), ("x", 0),
                                 ("xa", ord("a")), ("aax", ord("a")), ("ab", ord("b")))]
    failures = 0
    for n, pattern, ch in cases:
        address, result, steps = trace(args, routine, n, pattern, ch, registers=True)
        loads = []
        for pc, gprs in steps:
            mnemonic, operands = routine.code.get(pc, ("?", ""))
            if loads_data(mnemonic, operands):
                loads.append((mnemonic, effective_address(operands, gprs)))
        wanted = [address + i for i in range(n + 1)]
        problems = []
        if result != expected(n, pattern, ch):
            problems.append(f"result {result}, expected {expected(n, pattern, ch)}")
        if len(loads) != n + 1:
            problems.append(f"{len(loads)} loads, expected {n + 1}")
        wide = sorted({m for m, _ in loads if not is_byte_load(m)})
        if wide:
            problems.append(f"loads wider than a byte: {wide}")
        if [a for _, a in loads] != wanted[:len(loads)]:
            problems.append("loads not at the string's bytes in order: "
                            + " ".join(f"{a:#x}" if a is not None else "?" for _, a in loads[:12]))
        tag = f"length {n}, pattern {pattern!r}, ch {ch}"
        if problems:
            failures += 1
            print(f"FAIL {tag}: " + "; ".join(problems))
        else:
            print(f"ok   {tag}: {n + 1} byte loads, in order, none past the terminator")
    print(f"{len(cases) - failures} passed, {failures} failed")
    return 1 if failures else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=("table", "check-loads"))
    ap.add_argument("--driver", required=True)
    ap.add_argument("--object", required=True,
                    help="the object linked into the driver, for the table's title")
    ap.add_argument("--qemu", required=True)
    ap.add_argument("--readelf", required=True)
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--prefix", required=True)
    args = ap.parse_args()
    return table(args) if args.mode == "table" else check_loads(args)


if __name__ == "__main__":
    sys.exit(main())
