# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 5: the questions asked of a strrchr object, on its own
instructions, for every string and every ch.

The caller's side is symbolic: p (r3), ch (r4), every other register as
it stood at entry (r1 16-byte aligned, LR word-aligned), and each section
of the object at its own symbolic base. The string's bytes are fresh
values, one per load: the proof shows that each load reads the next byte,
and no address is read twice, so any string is one such choice of values.
The string lies below the top of the address space and clear of the stack
below the caller's r1 (and its LR save word).

- inductive(): every length, by induction at the loop heads, with the
  invariants inferred from candidate facts (Houdini: start from every
  candidate that holds on arrival from the entry, drop what a step from an
  invariant does not keep, until nothing drops);
- bounded(L): every string of length L, by running all of its paths;
- null_path(): p null;
- one_body(): the two names.

Each raises run.Failed with what does not hold, or run.Refused for code
the proof does not know; the figures are kept in `stats`.
"""
import re

import z3

from ppc.run import Failed, Impossible, Path, Policy, Refused, Solver, explore, section_offset, violated
from ppc import contract as C
from ppc.semantics import Machine, bv

STACK_BELOW = C.FRAME_MAX
LR_SAVE = C.LR_SAVE
# The engine's own claims, which hold of any routine that it proves.
STORE_CLAIM = "no store but into its own frame"
BYTE_LOAD_CLAIM = "a load of one byte"
RETURN_CLAIM = "the return through the link register"
TERMINATION_CLAIM = "every loop iteration loads a byte"


def entry_of(program):
    """The registers at the entry, as the contract sees them."""
    return C.Entry(Machine.fresh("entry."), program.assumptions)


def outside_stack(e, address):
    lo = e.r1 - STACK_BELOW
    return z3.Or(z3.ULT(address, lo), z3.UGE(address, e.r1 + LR_SAVE[1]))


class Question(Policy):
    """What loads, stores and returns mean on the normal path (p not null):
    the ghost values k (bytes loaded), b (the latest byte), m (one past the
    latest match among the bytes loaded, 0 for none) and m' (the same before
    b); loads must read byte k of the string, stores only the own frame."""

    def __init__(self, program, solver, entry, frame_stores):
        self.program, self.solver, self.e = program, solver, entry
        self.frame_stores = frame_stores
        self.byte_names = 0

    def facts(self, path):
        return path.cond + self.e.assumptions

    def fail(self, path, message, claims=()):
        """Fails the proof on a path, with a model of it; a path that cannot
        happen (only when forks are not pruned) is dropped instead. With
        `claims`, the message names them as violated."""
        model = self.solver.model(self.facts(path))
        if model is None:
            raise Impossible()
        if claims:
            raise violated(message, claims, model)
        raise Failed(message, model)

    def call(self, path, loc, name):
        self.fail(path, f"{loc}: calls {name}")

    def check(self, path, loc, claims, what):
        """Each (name, fact) of claims holds on the path, or Failed names one."""
        claim = z3.And(*[f for _, f in claims])
        cex = self.solver.counterexample(self.facts(path), claim)
        if cex is None:
            return
        broken = [n for n, f in claims if z3.is_false(cex.eval(f, model_completion=True))]
        raise violated(f"{loc}: {what}", list(dict.fromkeys(broken)) or [n for n, _ in claims], cex)

    def stack_offset(self, path, address):
        """The constant offset of an address from the caller's r1, or None."""
        d = z3.simplify(address - self.e.r1)
        if z3.is_bv_value(d):
            return d.as_long() - (1 << 32) if d.as_long() >= 1 << 31 else d.as_long()
        return None

    def frame_load(self, path, loc, address, size):
        d = self.stack_offset(path, address)
        if d is None:
            return None
        keys = [d + j for j in range(size)]
        if not all(k in path.frame for k in keys):
            self.fail(path, f"{loc}: reads stack bytes at r1{d:+d} that it did not store",
                      ["no read but the string and its own stack bytes"])
        return z3.Concat(*[path.frame[k] for k in keys]) if size > 1 else path.frame[keys[0]]

    def store(self, path, loc, address, size, value):
        d = self.stack_offset(path, address)
        if not self.frame_stores or d is None:
            self.fail(path, f"{loc}: stores {size} bytes" + ("" if d is None else f" at r1{d:+d}"),
                      [STORE_CLAIM])
        r1_after = self.stack_offset(path, path.m.gpr[1] if loc.insn.ra != 1 or not loc.insn.access.update
                                     else address)
        in_frame = r1_after is not None and -STACK_BELOW <= d and d >= r1_after and d + size <= 0
        if not (in_frame or (LR_SAVE[0] <= d and d + size <= LR_SAVE[1])):
            self.fail(path, f"{loc}: stores at r1{d:+d}, outside its own frame", [STORE_CLAIM])
        for j in range(size):
            path.frame[d + j] = z3.simplify(z3.Extract(8 * (size - j) - 1, 8 * (size - j - 1), value))

    def load(self, path, loc, address, size):
        if path.frame or self.frame_stores:
            v = self.frame_load(path, loc, address, size)
            if v is not None:
                return v
        return self.string_load(path, loc, address, size)

    def resolve_return(self, path, target):
        want = z3.simplify(self.e.lr & bv(~3))
        if target.eq(want):
            return True
        return self.solver.valid(self.facts(path), target == want)

    def stray(self, path, loc, target):
        self.fail(path, f"{loc}: branches to neither the caller's return address nor its own code",
                  [RETURN_CLAIM])


class Induction(Question):
    """One step of the induction: from the entry or a loop head to the
    next loop head or a return."""

    def __init__(self, program, solver, entry, frame_stores, heads):
        super().__init__(program, solver, entry, frame_stores)
        self.heads = heads
        self.arrivals = []

    def string_load(self, path, loc, address, size):
        g, e = path.ghost, self.e
        if size != 1:
            raise violated(f"{loc}: a load of {size} bytes", [BYTE_LOAD_CLAIM])
        self.check(path, loc, C.read_claims(e, g, address), "a load of the string")
        self.byte_names += 1
        b = z3.BitVec(f"byte{self.byte_names}", 8)
        path.cond += [z3.ULE(e.p, e.p + g["k"]), outside_stack(e, e.p + g["k"])]
        C.after_read(e, g, b)
        path.loads += 1
        return b

    def stop(self, path):
        if path.where in self.heads:
            self.arrivals.append(path)
            return True
        return False

    def ret(self, path, loc):
        self.check(path, loc, C.return_claims(self.e, path.ghost, path.m), "the return")


class Candidate:
    """A fact of a loop head's state: `name` for the report, `fact` a
    Boolean over the head's own variables; `defines`, when the fact is
    var == term, the variable (so that the state can take the term)."""

    def __init__(self, name, fact, defines=None, term=None):
        self.name, self.fact, self.defines, self.term = name, fact, defines, term


class Head:
    """A loop head: its variables, its candidate facts, and what survives."""

    def __init__(self, where, tag, frame_keys):
        self.where = where
        self.vars = Machine.fresh(f"{tag}.")
        self.frame_vars = {k: z3.BitVec(f"{tag}.frame{k:+d}", 8) for k in frame_keys}
        self.ghost = {name: z3.BitVec(f"{tag}.{name}", bits) for name, bits in C.GHOST.items()}
        self.candidates = []


class Substitution:
    """Replaces variables by terms, the same pairs in many terms: the
    pairs are handed to z3 once (z3.substitute checks them on every call)."""

    def __init__(self, pairs):
        pairs = [(a, b) for a, b in pairs if not a.eq(b)]
        self.n = len(pairs)
        self.ctx = pairs[0][0].ctx if pairs else z3.main_ctx()
        self.keep = pairs
        self.src = (z3.Ast * max(self.n, 1))()
        self.dst = (z3.Ast * max(self.n, 1))()
        for i, (a, b) in enumerate(pairs):
            self.src[i], self.dst[i] = a.as_ast(), b.as_ast()

    def __call__(self, term):
        if self.n == 0:
            return term
        return z3.z3._to_expr_ref(z3.Z3_substitute(self.ctx.ref(), term.as_ast(), self.n,
                                                self.src, self.dst), self.ctx)


def _free_vars(term):
    out = set()
    seen = set()
    todo = [term]
    while todo:
        t = todo.pop()
        if t.get_id() in seen:
            continue
        seen.add(t.get_id())
        if z3.is_const(t) and t.decl().kind() == z3.Z3_OP_UNINTERPRETED:
            out.add(str(t))
        todo.extend(t.children())
    return out


def _state_slots(m):
    """(name, term) of every register of a Machine."""
    slots = [(f"r{i}", v) for i, v in enumerate(m.gpr)]
    slots += [(f"cr{i}", v) for i, v in enumerate(m.cr)]
    slots += [("so", m.so), ("ov", m.ov), ("ca", m.ca), ("xer", m.xer_rest), ("lr", m.lr),
              ("ctr", m.ctr)]
    return slots


class Inductive:
    """The proof for every length."""

    def __init__(self, program, entry_symbol, frame_stores):
        self.program = program
        self.solver = Solver()
        self.e = entry_of(program)
        sym = program.function(entry_symbol)
        self.start = (sym.section, sym.value)
        self.heads = {}
        self.frame_stores = frame_stores
        self.edges = {}

    def entry_path(self):
        e = self.e
        p = Path(e.m.copy(), [e.p != 0], self.start,
                 {name: bv(0, bits) for name, bits in C.GHOST.items()})
        return p

    def inputs(self):
        e = self.e
        names = {str(v) for _, v in _state_slots(e.m)}
        return names | {str(b) for b in self.program.base.values()} | \
            {str(b) for b in self.program.externals.values()}

    def make_candidates(self, head, first):
        """Every candidate fact of a head, from the menu and from the first
        arrival's values that depend on the inputs alone."""
        inputs = self.inputs()
        cands = []
        slots = dict(_state_slots(head.vars))
        arrived = dict(_state_slots(first.m))
        for name, var in slots.items():
            base = z3.simplify(arrived[name])
            if var.sort() == z3.BitVecSort(32):
                for tname, term in C.menu(self.e, head.ghost):
                    cands.append(Candidate(f"{name} = {tname}", var == term, name, term))
            if _free_vars(base) <= inputs:
                cands.append(Candidate(f"{name} = {_show(base)}", var == base, name, base))
        for k, var in head.frame_vars.items():
            base = z3.simplify(first.frame[k])
            if _free_vars(base) <= inputs:
                cands.append(Candidate(f"stack r1{k:+d} = {_show(base)}", var == base, ("frame", k), base))
        for name, fact in C.ghost_facts(self.e, head.ghost):
            cands.append(Candidate(name, fact))
        head.candidates = cands

    def head_path(self, head):
        """A path at a head from its surviving facts: a register or stack
        byte that a fact defines takes its term; the other facts are assumed."""
        values = dict(_state_slots(head.vars))
        frame = dict(head.frame_vars)
        defined, assumed = set(), []
        for c in head.candidates:
            if c.defines is not None and c.defines not in defined:
                defined.add(c.defines)
                if isinstance(c.defines, tuple):
                    frame[c.defines[1]] = c.term
                else:
                    values[c.defines] = c.term
            else:
                assumed.append(c.fact)
        sub = Substitution([(v, values[n]) for n, v in _state_slots(head.vars)] +
                           [(v, frame[k]) for k, v in head.frame_vars.items()])
        assumed = [sub(f) for f in assumed]
        m = Machine([values[f"r{i}"] for i in range(32)], [values[f"cr{i}"] for i in range(32)],
                    values["so"], values["ov"], values["ca"], values["lr"], values["ctr"],
                    values["xer"])
        return Path(m, [self.e.p != 0] + assumed, head.where, head.ghost, frame)

    def arrival_facts(self, head, path):
        """The head's candidates, as facts of a path that arrives there."""
        pairs = [(v, t) for (_, v), (_, t) in zip(_state_slots(head.vars), _state_slots(path.m))]
        pairs += [(head.frame_vars[k], path.frame[k]) for k in head.frame_vars]
        pairs += [(head.ghost[k], path.ghost[k]) for k in head.ghost]
        sub = Substitution(pairs)
        return [sub(c.fact) for c in head.candidates]

    def filter(self, head, path):
        """Drops the head's candidates that an arrival does not keep; True if any dropped."""
        dropped = False
        facts = path.cond + self.e.assumptions
        arrived = dict(zip(map(id, head.candidates), self.arrival_facts(head, path)))
        while head.candidates:
            model = self.solver.model(facts + [z3.Not(z3.And(*[arrived[id(c)] for c in head.candidates]))])
            if model is None:
                break
            keep = [c for c in head.candidates
                    if not z3.is_false(model.eval(arrived[id(c)], model_completion=True))]
            if len(keep) == len(head.candidates):
                raise Refused("a model breaks the facts' conjunction but none of them")
            head.candidates = keep
            dropped = True
        return dropped

    def run_from(self, path):
        q = Induction(self.program, self.solver, self.e, self.frame_stores, set(self.heads))
        explore(self.program, self.solver, q, [path])
        return q.arrivals

    def prove(self):
        if not self.solver.sat(self.entry_path().cond + self.e.assumptions):
            raise Failed("the assumptions at the entry cannot all hold")
        # The entry's own step: its loads and returns are checked now, once.
        for w in sorted(self.program.loop_heads(self.start)):
            self.heads[w] = None
        pending = []
        # Head by head, each head's arrivals in the order that they came.
        arrivals = sorted(self.run_from(self.entry_path()), key=lambda a: a.where)
        for a in arrivals:
            self.arrive(a, pending)
        while pending:
            w = pending.pop(0)
            h = self.heads[w]
            start = self.head_path(h)
            if not self.solver.sat(start.cond + self.e.assumptions):
                raise Failed(f"{w[0]}+{w[1]:#x}: the loop head's facts cannot all hold")
            arrivals = self.run_from(start)
            self.edges[w] = [(a.where, a.loads) for a in arrivals]
            for a in arrivals:
                self.arrive(a, pending)
        self.check_termination()
        return self

    def arrive(self, a, pending):
        """An arrival at a head: a head first reached takes its candidates
        from this arrival; each arrival drops those that it does not keep,
        and a head whose candidates change is run again from them."""
        t = self.heads[a.where]
        if t is None:
            t = Head(a.where, f"h{a.where[1]:x}", sorted(a.frame))
            self.make_candidates(t, a)
            self.heads[a.where] = t
            self.filter(t, a)
            pending.append(a.where)
            return
        if sorted(a.frame) != sorted(t.frame_vars):
            raise Refused(f"{a.where}: arrivals with different stack bytes stored")
        if self.filter(t, a) and a.where not in pending:
            pending.append(a.where)

    def check_termination(self):
        """Every cycle through the heads loads a byte: the steps that load
        nothing form no cycle."""
        graph = {w: {t for t, n in es if n == 0} for w, es in self.edges.items()}
        state = {}

        def visit(w, trail):
            if state.get(w) == 1:
                raise violated(f"a loop that loads no byte: through {', '.join(f'{s}+{o:#x}' for s, o in trail)}",
                               [TERMINATION_CLAIM])
            if state.get(w) == 2:
                return
            state[w] = 1
            for t in graph.get(w, ()):
                visit(t, trail + [t])
            state[w] = 2

        for w in graph:
            visit(w, [w])

    def invariants(self):
        """(head, facts) for the report; a register that equals its value
        at entry is counted, not listed."""
        out = []
        for w, h in sorted((w, h) for w, h in self.heads.items() if h is not None):
            same = [c for c in h.candidates if re.fullmatch(r"(\S+) = entry\.\1", c.name)]
            shown = [c.name for c in h.candidates if c not in same]
            out.append((w, shown + [f"{len(same)} registers as at entry"]))
        return out


def _show(term):
    s = str(term).replace("\n", " ")
    s = re.sub(r"\s+", " ", s)
    return s if len(s) <= 60 else s[:57] + "..."


class Bounded(Question):
    """Every string of one length L: its bytes are L non-zero values and a
    terminator, the n-th load must read byte n, and a return must give the
    model's result having read all L+1 bytes."""

    def __init__(self, program, solver, entry, frame_stores, length):
        super().__init__(program, solver, entry, frame_stores)
        self.length = length
        # A path loads at most L+1 bytes, so one that runs longer than L+2
        # times the object's words has run through some word twice between
        # two loads: a loop iteration that loads nothing.
        self.max_steps = (length + 2) * len(program.code)
        self.bytes = [z3.BitVec(f"s{i}", 8) for i in range(length)] + [bv(0, 8)]
        self.returns = []

    prune_forks = False

    def string_load(self, path, loc, address, size):
        n, e = path.loads, self.e
        if size != 1:
            self.fail(path, f"{loc}: a load of {size} bytes", [BYTE_LOAD_CLAIM])
        if n > self.length:
            self.fail(path, f"{loc}: load #{n} reads past the terminator", [C.NONZERO_CLAIM])
        if not z3.is_true(z3.simplify(address == e.p + n)):
            self.check(path, loc, [(C.ADDRESS_CLAIM, address == e.p + n)], f"load #{n}")
        path.loads += 1
        return self.bytes[n]

    def ret(self, path, loc):
        e, m = self.e, path.m
        if path.loads != self.length + 1:
            self.fail(path, f"{loc}: returns having read {path.loads} of the {self.length + 1} bytes",
                      [C.ALL_READ_CLAIM])
        self.check(path, loc, [(C.RESULT_CLAIM, m.gpr[3] == C.bounded_result(e, self.bytes))] + e.kept(m),
                   "the return")
        self.returns.append(path.condition())

    def merge_key(self, path):
        return (path.loads, tuple(sorted(path.frame)), len(path.calls))

    def runaway(self, path, loc):
        self.fail(path, f"{loc}: a path runs past {self.max_steps} instructions having loaded "
                  f"{path.loads} bytes", [TERMINATION_CLAIM])


def bounded(program, entry_symbol, frame_stores, length, solver):
    e = entry_of(program)
    sym = program.function(entry_symbol)
    q = Bounded(program, solver, e, frame_stores, length)
    start = Path(e.m.copy(), [e.p != 0] + [b != 0 for b in q.bytes[:length]],
                 (sym.section, sym.value))
    # The string, p to p+L with no wrap, lies wholly below or above the stack.
    lo, hi = e.r1 - STACK_BELOW, e.r1 + LR_SAVE[1]
    start.cond += [z3.ULE(e.p, e.p + length), z3.Or(z3.ULT(e.p + length, lo), z3.UGE(e.p, hi))]
    if not solver.sat(start.cond + e.assumptions):
        raise Failed("the assumptions of the bounded proof are unsatisfiable")
    explore(program, solver, q, [start])
    # Not vacuous: every string of the length reaches a return.
    cex = solver.counterexample(start.cond + e.assumptions, z3.Or(*q.returns))
    if cex is not None:
        raise Failed(f"a string of length {length} on which no path returns", cex)
    return q


def describe(q, model):
    """A counterexample of a question or of the inductive proof (each
    keeps its Entry as `e`): the string and ch, or p and ch."""
    e = q.e
    ch = model.eval(e.ch, model_completion=True).as_long()
    if isinstance(q, Bounded):
        bs = [model.eval(b, model_completion=True).as_long() for b in q.bytes]
        text = " ".join(f"{b:02x}" for b in bs)
        return f"L={q.length}, ch={ch:#x}, bytes {text}"
    p = model.eval(e.p, model_completion=True).as_long()
    return f"p={p:#x}, ch={ch:#x}"


class NullPath(Question):
    """p null: one call of kern_assert with the five arguments, CR bit 6
    clear and r1 16-byte aligned at it, no read of p, the result null. The
    callee keeps the convention: it may change the volatile registers, and
    its LR save word in this routine's frame, nothing else."""

    def __init__(self, program, solver, entry, callee, file, line):
        super().__init__(program, solver, entry, True)
        self.callee, self.file, self.line = callee, file, line
        self.returns = 0
        self.fresh = 0

    def in_data(self, name, d):
        return not self.program.sections[name].code and d < self.program.sections[name].size

    def string_load(self, path, loc, address, size):
        where = section_offset(self.program, self.solver, self.facts(path), address, self.in_data)
        if where is None or not self.in_data(*where):
            through_p = z3.is_bv_value(z3.simplify(address - self.e.p))
            raise violated(f"{loc}: reads memory that is neither its own frame nor its own data (p is null)",
                           ["p never read" if through_p else "no read but its own frame and data"],
                           self.solver.model(self.facts(path)))
        return self.program.read(*where, size)

    def pointer_string(self, path, loc, term, what):
        where = section_offset(self.program, self.solver, self.facts(path), term,
                               lambda name, d: d < self.program.sections[name].size)
        if where is None:
            raise violated(f"{loc}: {what} is not a pointer into the object's data", [what])
        return self.program.string(*where)

    def call(self, path, loc, name):
        if name != self.callee:
            raise Failed(f"{loc}: calls {name}")
        m = path.m
        self.check(path, loc, C.call_claims(m, self.line), f"the call of {name}")
        for reg, what, want in C.null_arguments(self.file):
            got = self.pointer_string(path, loc, m.gpr[reg], f"r{reg} ({what})")
            if got != want:
                raise violated(f"{loc}: r{reg}, {what}, is {got!r}, not {want!r}", [what])
        path.calls.append(loc)
        self.fresh += 1
        tag = f"after{self.fresh}."
        for r in C.VOLATILE_GPR:
            m.gpr[r] = z3.BitVec(f"{tag}r{r}", 32)
        for b in C.VOLATILE_CR:
            m.cr[b] = z3.Bool(f"{tag}cr{b}")
        m.set_xer_word(z3.BitVec(f"{tag}xer", 32))
        m.lr, m.ctr = z3.BitVec(f"{tag}lr", 32), z3.BitVec(f"{tag}ctr", 32)
        d = self.stack_offset(path, m.gpr[1])
        if d is None:
            raise Refused(f"{loc}: r1 at the call is not a known offset from the caller's")
        for j in range(LR_SAVE[0], LR_SAVE[1]):
            if d + j in path.frame:
                path.frame[d + j] = z3.BitVec(f"{tag}frame{d + j:+d}", 8)

    def ret(self, path, loc):
        e, m = self.e, path.m
        if len(path.calls) != 1:
            raise violated(f"{loc}: returns after {len(path.calls)} calls of {self.callee}",
                           ["exactly one call"])
        self.check(path, loc, C.null_return_claims(e, m), "the return")
        self.returns += 1


def null_path(program, entry_symbol, callee, file, line, solver):
    e = entry_of(program)
    sym = program.function(entry_symbol)
    q = NullPath(program, solver, e, callee, file, line)
    start = Path(e.m.copy(), [e.p == 0], (sym.section, sym.value))
    if not solver.sat(start.cond + e.assumptions):
        raise Failed("the assumptions of the null path are unsatisfiable")
    explore(program, solver, q, [start])
    if q.returns == 0:
        raise Failed("the null path never returns")
    return q


def one_body(program, names):
    syms = [program.function(n) for n in names]
    first = syms[0]
    for s in syms:
        if s.bind != "GLOBAL":
            raise Failed(f"{s.name} is {s.bind}, not a global function")
        if (s.section, s.value, s.size) != (first.section, first.value, first.size):
            raise Failed(f"{s.name} is not the body of {first.name}: "
                         f"{s.section}+{s.value:#x} size {s.size}")
    return first
