# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Runs the proofs of prove.py on one object and prints each verdict:
"proved", with the claims proved by name, a failed claim ("violated:
NAME", with its counterexample, and for the result what was returned and
what was expected) or a refusal ("refused: WHY", such as "refused:
resource limit N reached"), apart; and what the proofs assumed. tools/prove
is its command; tests/proof uses it for the mutants. Every run ends with
"N passed, N failed", a refusal counted as failed; the exit status tells a
violation from a refusal (status.py)."""
import os
import re
import time

import tally
import z3

from ppc import contract as C
from ppc import linked, prove, run, status

NULL_CHECK = re.compile(r"\bp\s*==\s*(nullptr|NULL|0)\b")
METHODS = ("body", "null", "inductive", "bounded")
LENGTHS = "0-16"


def check_line(source):
    """The line of the routine's null check, read from its source."""
    with open(source) as f:
        lines = [n for n, text in enumerate(f, 1) if NULL_CHECK.search(text)]
    if len(lines) != 1:
        raise SystemExit(f"{source}: {len(lines)} lines test p against null, expected one")
    return lines[0]


def parse_lengths(text):
    """'0-16' is every length from 0 to 16, both included."""
    lo, _, hi = text.partition("-")
    lo, hi = int(lo), int(hi or lo)
    if hi < lo:
        raise SystemExit(f"--lengths {text}: the upper length is below the lower")
    return list(range(lo, hi + 1))


class Tally:
    """Verdicts: proved, failed (a claim violated) and refused, kept apart."""

    def __init__(self, quiet=False):
        self.passed = self.failed = self.refused = 0
        self.quiet = quiet
        self.verdicts = []  # (method, "proved" | "failed" | "refused", text)

    def say(self, text):
        if not self.quiet:
            print(text)

    def proved(self, method, text):
        self.passed += 1
        self.verdicts.append((method, "proved", text))
        self.say(f"ok      {method}: {text}")

    def violated(self, method, text):
        self.failed += 1
        self.verdicts.append((method, "failed", text))
        self.say(f"FAIL    {text}")

    def refuse(self, method, text):
        self.refused += 1
        self.verdicts.append((method, "refused", text))
        self.say(f"REFUSED {text}")

    def end(self):
        """The ending line; the exit status, 0 only if all proved."""
        if self.refused:
            print(f"{self.refused} refused, counted as failed (no verdict: not a failed claim)")
        return tally.end(self.passed, self.failed + self.refused)

    def status(self, whole):
        """tools/prove's exit status (status.py), once every method ran;
        `whole`: the run left nothing of the contract out."""
        return status.of(self.failed, self.refused or not self.verdicts, whole)


class Target:
    """One object and what its proofs need: the names, the null check's
    line, the file as the build passes it, the solver's limit; `program`,
    the object once loaded, if the caller has it; `ld`, the target's linker
    (linked.py), if not the one on the PATH; `linker_check` False leaves
    that check out, and `symbol_check` False the check of the object's
    symbols (Program.check_symbols), for a test of the other rules alone."""

    def __init__(self, path, prefix, source, file, rlimit=run.RLIMIT, program=None, ld=None,
                 linker_check=True, symbol_check=True):
        self.path, self.prefix, self.source, self.file = path, prefix, source, file
        self.entry, self.alias, self.callee = (prefix + n for n in (C.ENTRY, C.ALIAS, C.CALLEE))
        self.rlimit = rlimit
        self.ld, self.linker_check, self.symbol_check = ld, linker_check, symbol_check
        self._program = program
        self.assumed = {}  # method -> the stack bytes that the string was assumed clear of

    def program(self):
        """The object, loaded on the first method's call, its symbols and its
        picture checked against the target's linker (linked.py) on every
        call, so that a refusal of any is every method's verdict. A Program
        never changes once built: every method and every solver shares it."""
        program = self.loaded()
        if self.symbol_check:
            program.check_symbols(self.prefix)
        if self.linker_check:
            linked.check(program, self.ld, self.prefix)
        return program

    def loaded(self):
        """The object, loaded, whatever the linker check says of it."""
        if self._program is None:
            self._program = run.Program(self.path)
        return self._program

    def solver(self):
        return run.Solver(self.rlimit)


def spans(numbers):
    """1 2 3 7 as '1 to 3, 7'."""
    out, numbers = [], sorted(numbers)
    for n in numbers:
        if out and n == out[-1][1] + 1:
            out[-1][1] = n
        else:
            out.append([n, n])
    return ", ".join(f"{a} to {b}" if a != b else f"{a}" for a, b in out)


# -- the claims by name (contract.CLAIMS), and what the proofs assume
# The claims whose violation shows what was returned and what was expected.
RESULT_CLAIMS = {key for key, row in C.CLAIMS.items() if row.result}


def _registers(gprs, crs, between=", "):
    """GPRs and CR bits by number, as 'r1, r2, r13 to r31, CR bits 8 to 19'."""
    def listed(numbers):
        return re.sub(r"\b(\d+) to (\d+)\b",
                      lambda m: f"{m[1]}, {m[2]}" if int(m[2]) == int(m[1]) + 1 else m[0], spans(numbers))
    out = [re.sub(r"(\d+)", r"r\1", listed(gprs))] if gprs else []
    out += [f"CR bits {listed(crs)}"] if crs else []
    return between.join(out)


def _grouped(claims):
    """The kept registers' claims grouped: 'r1 kept', 'r2 kept' as 'r1, r2 kept'."""
    out, kept = [], {"kept_gpr": [], "kept_cr": []}
    for c in claims:
        if c.key in kept:
            if not any(kept.values()):
                out.append(None)  # where the kept registers go
            kept[c.key].extend(c.params.values())
        else:
            out.append(str(c))
    group = _registers(kept["kept_gpr"], kept["kept_cr"], " and ")
    return [f"{group} kept" if n is None else n for n in out]


def _calls(program):
    """How the object's calls go: (through a PLT stub, as an inline PLT call)."""
    located = [loc for loc in program.code.values() if isinstance(loc, run.Located)]
    return any(loc.plt is not None for loc in located), any(loc.plt_call for loc in located)


def claims(t, method, line=None):
    """The names of the claims that `method` proves of the target, in the
    order that a run meets them (contract.listed)."""
    values, calls = {"callee": t.callee}, []
    if method == "null":
        values["line"] = line if line is not None else check_line(t.source)
        stub, inline = _calls(t.loaded())
        calls = [kind for kind, made in (("plt", stub), ("inline_plt", inline)) if made]
    return _grouped(C.listed(method, values, calls))


def assumptions(t, methods):
    """What the proofs of `methods` assumed, a line each; where the string
    lies, as each method that proved took it (t.assumed)."""
    lines = [
        "at the call (the ABI): p (r3), ch (r4) and every other register (the GPRs, all of CR "
        "and XER, CTR) any value, as the caller left it, but r1 16-byte aligned, at least "
        f"{C.FRAME_MAX} above 0 and at most {0xFFFFFFFF - 16:#x}, and LR word-aligned",
        "the object: each section at an address of its own, aligned as the section asks and "
        "wholly below the top of the address space; the relocated words of .got2 hold what ld "
        "and the loader write there, read-only sections what the file holds, and nothing but "
        "the callee and the interrupts below r1 writes memory that the routine reads",
        "the stack (the ABI, which has no red zone): every byte below the current r1 may change "
        "at any instruction (an interrupt or a signal handler may write it), so a load from "
        "there reads any value; the caller's LR save word, entry r1"
        f"{C.LR_SAVE[0]:+d} to entry r1{C.LR_SAVE[1]:+d}, is the routine's to write the entry LR "
        "into; a direct branch into another section may pass through a stub of ld's, which may "
        f"change {_registers(C.STUB_GPR, [])} and CTR; what the "
        "ABI asks of the routine (r1 a constant offset, never above its entry value and at most "
        f"{C.FRAME_MAX} below it, the back chain, stores only into its own frame) is claimed, "
        "not assumed"]
    program = t.loaded()
    if program.got or program.plt:
        lines[1] += ("; each GOT or PLT entry that ld makes for it a word of its own, at a "
                     "word-aligned offset that ld chooses, holding its symbol's address")
    strings = [m for m in methods if m in ("inductive", "bounded")]
    if strings:
        def more(m):
            if m not in t.assumed:
                return f"{m}, not proved"
            return f"{m}, {prove.clear_of(t.assumed[m])}" if t.assumed[m] else f"{m}, nothing more"
        lines.append(f"where the string may lie ({', '.join(strings)}): anywhere below the top of "
                     "the address space (p+L does not wrap), and as each proof read it: " +
                     "; ".join(more(m) for m in strings))
    if "null" in methods:
        lines.append(f"the callee (null): {t.callee} returns, to the word after its call; it may "
                     f"change {_registers(C.VOLATILE_GPR, C.VOLATILE_CR)}, all of XER, CTR and LR, "
                     "every byte below the r1 that it receives and its LR save word at 4(r1); "
                     f"it keeps {_registers(C.KEPT_GPR, C.KEPT_CR)} and every other byte")
    return lines


def _address(v, p):
    """A 32-bit value as null, as p+N near p, or as it is."""
    if v == 0:
        return "null"
    off = (v - p) % (1 << 32) if p is not None else None
    if off is None or off >= 1 << 16:
        return f"{v:#x}"
    return f"p+{off} ({v:#x})" if off else f"p ({v:#x})"


def _values(f, q=None):
    """A violation's text, with what a return gave and what the claim on
    it expected, where the result's claim is broken (Question.check keeps
    the broken claims' facts); near q's p, if given."""
    text = str(f)
    if f.model is None:
        return text
    p = f.model.eval(q.e.p, model_completion=True).as_long() if q is not None else None
    for name, fact in getattr(f, "claims", ()):
        if name.key in RESULT_CLAIMS and z3.is_eq(fact):
            got, want = (f.model.eval(fact.arg(i), model_completion=True).as_long() for i in (0, 1))
            text += f": returned {_address(got, p)}, expected {_address(want, p)}"
    return text


def _model(text, q, f):
    return f"{text} ({prove.describe(q, f.model)})" if f.model is not None else text


def _listed(tally, names):
    tally.say("          claims proved: " + "; ".join(names))


def body(t, tally):
    sym = prove.one_body(t.program(), [t.entry, t.alias])
    tally.proved("body", f"one body: {t.entry} and {t.alias} are {sym.section}+{sym.value:#x}, "
                         f"{sym.size} bytes")
    _listed(tally, claims(t, "body"))


def null(t, tally):
    line = check_line(t.source)
    solver = t.solver()
    start = time.time()
    try:
        q = prove.null_path(t.program(), t.entry, t.callee, t.file.encode(), line, solver)
    except run.Failed as f:
        raise run.Failed(_values(f), f.model)
    tally.proved("null", f"null path: one call of {t.callee} with the format, the qualifier, the "
                         f"condition, the file {t.file!r} and the line {line}, CR bit 6 clear, r1 "
                         f"16-byte aligned and the bottom of its own frame, the back chain and the "
                         f"return addresses in its LR save words; p never "
                         f"read; a null result; stack within [entry r1 - {q.depth}, entry r1]: "
                         f"{time.time() - start:.1f} s, {solver.queries} queries, "
                         f"largest {solver.most} resource units")
    _listed(tally, claims(t, "null", line))


def inductive(t, tally, invariants=False):
    proof = prove.Inductive(t.program(), t.entry, t.solver())
    start = time.time()
    try:
        proof.prove()
    except run.Failed as f:
        raise run.Failed(_model(_values(f, proof), proof, f))
    tally.proved("inductive", f"every length, by induction: {len(proof.heads)} loop heads, stack "
                              f"within [entry r1 - {proof.depth}, entry r1], assuming "
                              f"{prove.clear_of(proof.assumed)}: {time.time() - start:.1f} s, "
                              f"{proof.solver.queries} queries, largest {proof.solver.most} resource units")
    _listed(tally, claims(t, "inductive"))
    if invariants:
        for (section, offset), facts in proof.invariants():
            tally.say(f"  invariant at {section}+{offset:#x}: " + "; ".join(facts))
    return proof.assumed


def bounded(t, tally, lengths):
    solver = t.solver()
    start = at = time.time()
    depth, assumed, queries = 0, frozenset(), 0
    try:
        for q in prove.bounded(t.program(), t.entry, lengths, solver):
            depth, assumed = max(depth, q.depth), assumed | q.assumed
            tally.say(f"  bounded, length {q.length}: {time.time() - at:.1f} s, "
                      f"{solver.queries - queries} queries")
            at, queries = time.time(), solver.queries
    except run.Failed as f:
        raise run.Failed(f"length {f.question.length}: " + _model(_values(f, f.question), f.question, f))
    tally.proved("bounded", f"every length from {lengths[0]} to {lengths[-1]} "
                            f"({len(lengths)} lengths), stack within [entry r1 - {depth}, entry r1], "
                            f"assuming {prove.clear_of(assumed)}: "
                            f"{time.time() - start:.1f} s, {solver.queries} queries, "
                            f"largest {solver.most} resource units")
    _listed(tally, claims(t, "bounded"))
    return assumed


def run_method(t, tally, method, lengths=None, invariants=False):
    """One method's verdict into the tally; returns it, 'proved', 'failed'
    or 'refused', and its text. A proved method's assumptions about where
    the string lies are kept in t.assumed, by method."""
    try:
        assumed = {"body": lambda: body(t, tally), "null": lambda: null(t, tally),
                   "inductive": lambda: inductive(t, tally, invariants),
                   "bounded": lambda: bounded(t, tally, lengths or parse_lengths(LENGTHS))}[method]()
        t.assumed[method] = assumed
    except run.Failed as f:
        tally.violated(method, f"{method}: {f}")
    except run.Refused as r:
        tally.refuse(method, f"{method}: refused: {r}")
    _, verdict, text = tally.verdicts[-1]
    return verdict, text


def default_source():
    here = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return os.path.join(here, "common", "lib", "libc", "string", "strrchr.cpp"), here


def find_prefix(program):
    """The prefix of the object's one global strrchr, or None."""
    names = [s.name for s in program.elf.symbols
             if s.name.endswith(C.ENTRY) and s.type == "FUNC" and s.bind == "GLOBAL"]
    return names[0][:-len(C.ENTRY)] if len(names) == 1 else None
