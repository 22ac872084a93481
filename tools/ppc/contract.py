# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""What is proved of a strrchr object: its contract, on its own.

The engine (prove.py, run.py) runs the object and asks, at each load, store,
call and return, the facts that this file states; it knows nothing of
strrchr. Every claim is a row of CLAIMS, known by a short key, with its
words and the methods that make it; the engine and the concrete runs name
a claim by its key (claim(), violated()), the report lists a method's
claims from the table (listed()), and a failed claim is printed as
"violated: WORDS", which named_in() reads back into keys, so that a test
can require the very claim that a wrong object breaks. A claim's words are
written here alone.

The caller's side: p (r3), ch (r4), every other register arbitrary as it
stood at entry, but r1 16-byte aligned and LR word-aligned.

The normal path (p not null) keeps ghost values of the string's bytes as
they are read: k, the bytes loaded; b and b', the latest two; m, m' and m'',
one past the latest match among all of them, among all but b, and among all
but b and b' (0 for none). The n-th byte is fresh at its load: the read
rules show that each load reads the next byte and no address twice, so any
string is one choice of those values.
"""
import re

import z3

from ppc.semantics import bv

ENTRY, ALIAS, CALLEE = "strrchr", "rindex", "kern_assert"

# -- the ABI
KEPT_GPR = [1, 2] + list(range(13, 32))
KEPT_CR = list(range(8, 20))  # CR2, CR3, CR4
VOLATILE_GPR = [0] + list(range(3, 13))
VOLATILE_CR = [b for b in range(32) if b not in KEPT_CR]
LR_SAVE = (4, 8)  # the caller's LR save word, which the ABI gives the callee
# The thread pointer and the small-data anchor: an interrupt or a signal
# handler may read them at any instruction, so that they hold their entry
# values at every one, not only at the return.
RESERVED_GPR = [2, 13]
# What ld's long-branch stub for a branch into another section sets: r12
# and CTR (lis r12; addi r12; mtctr r12; bctr), in a shared library or PIE
# r0 too (mflr r0; bcl 20,31; mflr r12; ...; mtlr r0), and r11, which the
# ABI gives such glue as it gives it r12.
STUB_GPR = [0, 11, 12]
FRAME_MAX = 4096  # the deepest frame that the proof takes, below the entry r1


# -- the claims
BODY, NULL, NORMAL = ("body",), ("null",), ("inductive", "bounded")
RUNS = NULL + NORMAL  # every method that runs the code
# A parameter's values in a claim's words, as named_in() reads them back.
_PARAMETERS = {"r": r"\d+", "b": r"\d+", "reg": r"\d+", "line": r"\d+", "callee": r"\S+"}


class Row:
    """One claim: its key, its words (a template of its parameters), the
    methods that make it; `by`, the functions of the engine that make it
    (module.Class.function, blank-separated: tests/verdict_harness.py holds
    them to the code, so that a claim that a function stops making is not
    listed as proved all the same); `each`, a parameter and the values for
    which every method makes one claim; `when`, the calls of the object
    that the claim needs ("plt": a call through a PLT stub, "inline_plt":
    an inline PLT call); `result`, a claim on the value that a return
    gives, whose violation shows what was returned and what was expected."""

    def __init__(self, key, words, methods, by, each=None, when=None, result=False):
        self.key, self.words, self.methods, self.by = key, words, methods, by.split()
        self.each, self.when, self.result = each, when, result
        self.params = re.findall(r"\{(\w+)\}", words)
        self.pattern = re.compile("".join(
            f"(?P<{piece[1:-1]}>{_PARAMETERS[piece[1:-1]]})" if piece.startswith("{") else re.escape(piece)
            for piece in re.split(r"(\{\w+\})", words) if piece))


# In the order that a run meets them: listed() keeps it.
CLAIMS = {row.key: row for row in [
    Row("one_body", "one body", BODY,
        by="prove.one_body"),
    Row("address", "the address of byte k", NORMAL,
        by="concrete.Monitor.load contract.read_claims prove.Bounded.string_load"),
    Row("nonzero", "only after a non-zero byte", NORMAL,
        by="concrete.Monitor.load contract.read_claims prove.Bounded.string_load"),
    Row("all_read", "every byte up to the terminator read", NORMAL,
        by="concrete.Monitor.returned contract.return_claims prove.Bounded.ret"),
    Row("result", "the result", NORMAL, result=True,
        by="concrete.Monitor.returned contract.return_claims prove.Bounded.ret"),
    Row("calls_only", "calls only {callee}", NULL,
        by="prove.NullPath.call"),
    Row("one_call", "one call of {callee}", NULL,
        by="prove.NullPath.ret"),
    Row("format", "the format in r{reg}", NULL, each=("reg", (3,)),
        by="contract.null_arguments"),
    Row("qualifier", "the qualifier in r{reg}", NULL, each=("reg", (4,)),
        by="contract.null_arguments"),
    Row("condition", "the condition in r{reg}", NULL, each=("reg", (5,)),
        by="contract.null_arguments"),
    Row("file", "the file in r{reg}", NULL, each=("reg", (6,)),
        by="contract.null_arguments"),
    Row("cr6_clear", "CR bit 6 clear", NULL,
        by="contract.call_claims"),
    Row("r1_aligned", "r1 16-byte aligned at the call", NULL,
        by="contract.call_claims"),
    Row("line", "the line {line}", NULL,
        by="contract.call_claims"),
    Row("plt_r30", "r30 the GOT pointer at the PLT call", NULL, when="plt",
        by="contract.plt_call_claims"),
    Row("plt_ctr", "CTR the PLT word at the call", NULL, when="inline_plt",
        by="contract.inline_plt_claims"),
    Row("plt_r11", "r11 the PLT word at the call", NULL, when="inline_plt",
        by="contract.inline_plt_claims"),
    Row("frame_at_call", "r1 the bottom of its own frame at the call", NULL,
        by="prove.NullPath.call"),
    Row("back_chain_at_call", "the back chain at the call", NULL,
        by="prove.NullPath.chain_at_call"),
    Row("return_addresses", "return addresses in the LR save words at the call", NULL,
        by="prove.NullPath.return_addresses"),
    Row("p_never_read", "p never read", NULL,
        by="prove.NullPath.string_load"),
    Row("own_data_only", "reads only its own frame and data", NULL,
        by="prove.NullPath.string_load"),
    Row("null_result", "a null result", NULL, result=True,
        by="contract.null_return_claims"),
    Row("kept_gpr", "r{r} kept", RUNS, each=("r", KEPT_GPR),
        by="concrete.Monitor.returned contract.Entry.kept"),
    Row("kept_cr", "CR bit {b} kept", RUNS, each=("b", KEPT_CR),
        by="concrete.Monitor.returned contract.Entry.kept"),
    Row("byte_load", "byte loads only", NORMAL,
        by="concrete.Monitor.load prove.Bounded.string_load prove.Induction.string_load"),
    Row("calls_nothing", "calls nothing", NORMAL,
        by="concrete.Monitor.transfer prove.Question.branch prove.Question.call"),
    Row("within_routine", "branches only within the routine", NORMAL,
        by="concrete.Monitor.transfer prove.Question.branch"),
    Row("termination", "termination", NORMAL,
        by="concrete.run.code prove.Bounded.runaway prove.Inductive.check_termination.visit"),
    Row("every_string_returns", "every string returns", ("bounded",),
        by="prove._bounded_length"),
    Row("null_returns", "the null path returns", NULL,
        by="prove.null_path"),
    Row("reserved", "r{r} never changed", RUNS, each=("r", RESERVED_GPR),
        by="concrete.Monitor.stepped contract.Entry.reserved_claims"),
    Row("constant_stack", "constant stack use", RUNS,
        by="concrete.Monitor.stepped prove.Inductive.arrive prove.Question.r1_offset prove.Question.stepped"),
    Row("r1_above_entry", "r1 never above its entry value", RUNS,
        by="concrete.Monitor.stepped prove.Question.stepped"),
    Row("back_chain", "the back chain", RUNS,
        by="concrete.Monitor.stepped concrete.Monitor.store prove.Question.stepped prove.Question.store"),
    Row("stack_read", "reads only the stack bytes that it stored", RUNS,
        by="concrete.Monitor.load prove.Question.load"),
    Row("store", "stores only into its own frame", RUNS,
        by="concrete.Monitor.store prove.Question.store"),
    Row("lr_save_store", "only the entry LR in the caller's LR save word", RUNS,
        by="concrete.Monitor.store prove.Question.lr_save_store"),
    Row("return", "the return to the caller", RUNS,
        by="concrete.Monitor.transfer concrete.run prove.Question.wild_return"),
    Row("preemptible", "no branch to a preemptible symbol", RUNS,
        by="concrete.Monitor.transfer prove.Question.preemptible"),
]}
# A failed check names "all of it" when no claim alone is false: no claim.
ALL_OF_IT = "all of it"


class Claim:
    """One claim as made: its row's key and its parameters' values; its
    words are str() of it."""

    def __init__(self, key, **params):
        row = CLAIMS[key]
        if sorted(params) != sorted(row.params):
            raise ValueError(f"the claim {key} takes {row.params}, not {sorted(params)}")
        self.key, self.params = key, params

    def __str__(self):
        return CLAIMS[self.key].words.format(**self.params)

    def __repr__(self):
        return f"Claim({self.key!r}, {self.params!r})"

    def __eq__(self, other):
        return isinstance(other, Claim) and (self.key, self.params) == (other.key, other.params)

    def __hash__(self):
        return hash((self.key, tuple(sorted(self.params.items()))))


claim = Claim


def violated(claims):
    """A failure's words for the claims broken: each a Claim or a key."""
    return "violated: " + ", ".join(c if c == ALL_OF_IT else str(c if isinstance(c, Claim) else Claim(c))
                                    for c in claims)


def read(words):
    """The Claim whose words these are, or None."""
    for row in CLAIMS.values():
        m = row.pattern.fullmatch(words)
        if m:
            return Claim(row.key, **{k: int(v) if v.isdigit() else v for k, v in m.groupdict().items()})
    return None


def named_in(text):
    """The claims that a failure's text names after its first "violated: ",
    as Claims (the words of one that no row has, as they are)."""
    m = re.search(r"violated: (.*?)(?::| \(|$)", text)
    if not m:
        return []
    return [read(w.strip()) or w.strip() for w in m.group(1).split(",")]


def listed(method, values, calls=()):
    """The claims that `method` makes, in the table's order: a row with
    `each` once for each of its values, the others' parameters from
    `values`; a row `when` a kind of call only if `calls` has it."""
    out = []
    for row in CLAIMS.values():
        if method not in row.methods or row.when and row.when not in calls:
            continue
        if row.each:
            name, domain = row.each
            out += [Claim(row.key, **{name: v}) for v in domain]
        else:
            out.append(Claim(row.key, **{p: values[p] for p in row.params}))
    return out


class Entry:
    """The registers at the call, symbolic, and what the ABI promises of them."""

    def __init__(self, machine, assumptions):
        self.m = machine
        self.p, self.ch, self.r1, self.lr = machine.gpr[3], machine.gpr[4], machine.gpr[1], machine.lr
        self.c = z3.Extract(7, 0, self.ch)
        # r1 leaves room for the deepest frame below it and the caller's
        # back chain and LR save word above it.
        self.assumptions = list(assumptions) + [
            self.r1 & 15 == 0, self.lr & 3 == 0,
            z3.UGE(self.r1, FRAME_MAX), z3.ULE(self.r1, bv(0xFFFFFFFF - 16))]

    def reserved_claims(self, m):
        """(claim, fact) for the registers that no instruction may change."""
        return [(claim("reserved", r=r), m.gpr[r] == self.m.gpr[r]) for r in RESERVED_GPR]

    def kept(self, m):
        """(claim, fact) for the registers that a return must have kept."""
        facts = [(claim("kept_gpr", r=r), m.gpr[r] == self.m.gpr[r]) for r in KEPT_GPR]
        facts += [(claim("kept_cr", b=b), m.cr[b] == self.m.cr[b]) for b in KEPT_CR]
        return facts


# -- the normal path
GHOST = {"k": 32, "m": 32, "mp": 32, "mpp": 32, "b": 8, "bp": 8}


def read_claims(e, g, address):
    """A load of the string reads byte k, and only after a non-zero byte."""
    return [(claim("address"), address == e.p + g["k"]),
            (claim("nonzero"), z3.Or(g["k"] == 0, g["b"] != 0))]


def after_read(e, g, b):
    """The ghost values once byte k, b, is read."""
    g["mpp"], g["mp"] = g["mp"], g["m"]
    g["m"] = z3.If(b == e.c, g["k"] + 1, g["m"])
    g["bp"], g["b"] = g["b"], b
    g["k"] = g["k"] + 1


def return_claims(e, g, m):
    """A return has read the terminator and gives the last match, or null."""
    result = z3.If(g["m"] == 0, bv(0), e.p + g["m"] - 1)
    return [(claim("all_read"), z3.And(g["k"] != 0, g["b"] == 0)),
            (claim("result"), m.gpr[3] == result)] + e.kept(m)


def bounded_result(e, string):
    """The result for the bytes of one string, its terminator the last."""
    result = bv(0)
    for i, b in enumerate(string):
        result = z3.If(b == e.c, e.p + i, result)
    return result


def menu(e, g):
    """The candidate terms for a 32-bit register at a loop head."""
    p, k = e.p, g["k"]
    terms = [("0", bv(0)), ("c", z3.ZeroExt(24, e.c)), ("ch", e.ch)]
    for name, byte in (("b", g["b"]), ("b'", g["bp"])):
        terms += [(f"zext({name})", z3.ZeroExt(24, byte)), (f"sext({name})", z3.SignExt(24, byte))]
        # Whether the byte matched, as 1 or 0: a flag kept for the next byte.
        terms.append((f"({name} = c)", z3.If(byte == e.c, bv(1), bv(0))))
    terms += [(f"p+k{d:+d}" if d else "p+k", p + k + d) for d in (-3, -2, -1, 0, 1, 2)]
    # An index register: byte k as p + an index.
    terms += [(f"k{d:+d}" if d else "k", k + d) for d in (-1, 0, 1)]
    # The latest match, as its address or one or two past it, with 0, 1
    # or 2 standing for none (n makes "past - n" null with no test); and as
    # its index from p, or one or two past it: m-1, m and m+1, whose none
    # is -1, 0 and 1.
    for none in (0, 1, 2):
        for d in (-1, 0, 1):
            for name, m in (("m", g["m"]), ("m'", g["mp"]), ("m''", g["mpp"])):
                at = f"p+{name}{d:+d}" if d else f"p+{name}"
                terms.append((f"({name}=0 ? {none} : {at})", z3.If(m == 0, bv(none), p + m + d)))
    for d in (-1, 0, 1):
        for name, m in (("m", g["m"]), ("m'", g["mp"]), ("m''", g["mpp"])):
            terms.append((f"{name}{d:+d}" if d else name, m + d))
    # A count of the bytes since the latest match.
    for d in (-2, -1, 0):
        for name, m in (("m", g["m"]), ("m'", g["mp"]), ("m''", g["mpp"])):
            terms.append((f"k-{name}{d:+d}" if d else f"k-{name}", k - m + d))
    return terms


def ghost_facts(e, g):
    """The candidate facts of the bytes read so far."""
    k, m, mp, mpp, b, bp, c = g["k"], g["m"], g["mp"], g["mpp"], g["b"], g["bp"], e.c
    return [("k != 0", k != 0), ("k != 1", k != 1), ("k != 2", k != 2), ("c != 0", c != 0),
            ("c = 0", c == 0), ("b != 0", b != 0), ("b = c", b == c), ("b != c", b != c),
            # A loop whose head comes before its first load: no byte yet,
            # or the last one not the terminator.
            ("k = 0 or b != 0", z3.Or(k == 0, b != 0)),
            ("b' != 0", bp != 0), ("b' = c", bp == c), ("b' != c", bp != c),
            ("m = k", m == k), ("m = (b = c ? k : m')", m == z3.If(b == c, k, mp)),
            ("m' = (b' = c ? k-1 : m'')", mp == z3.If(bp == c, k - 1, mpp)),
            ("m' = k-1", mp == k - 1), ("m'' = k-2", mpp == k - 2),
            ("m != 0", m != 0), ("m' != 0", mp != 0), ("m'' != 0", mpp != 0),
            ("m = 0", m == 0), ("m' = 0", mp == 0), ("m'' = 0", mpp == 0),
            ("m = m'", m == mp), ("m' = m''", mp == mpp),
            ("m <= k", z3.ULE(m, k)), ("m' <= m", z3.ULE(mp, m)), ("m'' <= m'", z3.ULE(mpp, mp)),
            ("m' < k", z3.ULT(mp, k)), ("m'' < k-1", z3.ULT(mpp, k - 1)),
            ("p+k-1 does not wrap", z3.ULE(e.p, e.p + k - 1))]


# -- the null path: one call of kern_assert, with these arguments
FORMAT = b'kernel %sassertion "%s" failed: file "%s", line %d '
QUALIFIER = b""
CONDITION = b"p != ((void *)0)"


def null_arguments(file):
    """(register, claim, bytes) of the string arguments, file as the build passes it."""
    out = []
    for key, want in (("format", FORMAT), ("qualifier", QUALIFIER), ("condition", CONDITION), ("file", file)):
        reg, = CLAIMS[key].each[1]  # the register, as the claim's row names it
        out.append((reg, claim(key, reg=reg), want))
    return out


def call_claims(m, line):
    """The call's other conditions: the line, and no vector arguments."""
    return [(claim("cr6_clear"), z3.Not(m.cr[6])), (claim("r1_aligned"), m.gpr[1] & 15 == 0),
            (claim("line", line=line), m.gpr[7] == line)]


def plt_call_claims(m, got_pointer):
    """A call through a PLT stub that ld makes for a shared library or PIE:
    the stub reads its PLT entry from r30, the GOT pointer that the call's
    relocation names (.got2+0x8000 for -fPIC, _GLOBAL_OFFSET_TABLE_ for -fpic)."""
    return [(claim("plt_r30"), m.gpr[30] == got_pointer)]


def inline_plt_claims(m, direct, callee):
    """An inline PLT call (-fno-plt), unless ld made it a direct bl: CTR
    the word of the callee's PLT entry, and r11 the same word, from which
    the dynamic linker's lazy resolver tells the entry."""
    return [(claim("plt_ctr"), z3.Or(direct, m.ctr == callee)),
            (claim("plt_r11"), z3.Or(direct, m.gpr[11] == m.ctr))]


def null_return_claims(e, m):
    return [(claim("null_result"), m.gpr[3] == 0)] + e.kept(m)
