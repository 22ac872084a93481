# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 5: the engine that proves an object's contract (contract.py)
on its own instructions, for every input. It knows the ABI's stack and
calls, the solver and the invariant search; what the routine must do is
the contract's.

The caller's side is symbolic: the contract's arguments, every other
register arbitrary as it stood at entry (but r1 and LR, which the ABI
aligns), and each section of the object at its own symbolic base. The
string's bytes are fresh values, one per load; the string lies below the
top of the address space, and its bytes are none of the stack bytes that
the routine stored before it reads them (the only assumption about where it
lies: an object that stores nothing assumes nothing).

- Inductive: every length, by induction at the loop heads, with the
  invariants inferred from candidate facts (Houdini: start from every
  candidate that holds on arrival from the entry, drop what a step from an
  invariant does not keep, until nothing drops);
- bounded(L): every string of length L, by running all of its paths;
- null_path(): p null;
- one_body(): the two names.

Each raises run.Failed, its message naming the claim ("violated: NAME"),
or run.Refused for code the proof does not know or a solver's limit
reached; the inductive proof raises Failed only for a counterexample that
a run of the object in qemu reproduces (concrete.py), and refuses one
that none does, naming the loop head whose invariant is too weak. Each first refuses a word of the function's code that the decoder
does not know, reached or not.
"""
import re

import z3

from ppc.run import Failed, Impossible, Located, Path, Policy, Refused, Solver, bytes_of, \
    explore, join_bytes, section_offset
from ppc import contract as C
from ppc.semantics import Machine, bv

def clear_of(offsets):
    """The stack bytes that the string is assumed clear of, for the report."""
    runs = ", ".join(f"[entry r1{lo:+d}, entry r1{hi:+d})" for lo, hi in _runs(offsets))
    return f"the string clear of {runs}" if runs else "nothing of where the string lies"


def _runs(offsets):
    """[lo, hi) for each run of consecutive offsets."""
    out = []
    for k in sorted(offsets):
        if out and out[-1][1] == k:
            out[-1][1] = k + 1
        else:
            out.append([k, k + 1])
    return [tuple(r) for r in out]


def _signed32(n):
    """A 32-bit value, 0 to 2**32 - 1, as a signed number."""
    return n - (1 << 32) if n >= 1 << 31 else n


class Start:
    """Where each proof of a function starts: `e`, the registers at the
    entry as the contract sees them, and `where`, the function's first word.
    A word of its code that the decoder does not know is refused here,
    before any run, reached or not."""

    def __init__(self, program, entry_symbol):
        self.e = C.Entry(Machine.fresh("entry."), program.assumptions)
        sym = program.function(entry_symbol)
        self.where = (sym.section, sym.value)
        self.e.extent = (sym.section, sym.value, sym.value + sym.size)
        program.refuse_unknown(self.where)
        _refuse_far_conditional(program, self.where)

    def path(self, solver, cond, unsatisfiable, ghost=None):
        """The path at the entry under `cond`, which must be able to hold
        with the entry's assumptions: else Failed(unsatisfiable)."""
        p = Path(self.e.m.copy(), cond, self.where, ghost)
        if not solver.sat(p.cond + self.e.assumptions):
            raise Failed(unsatisfiable)
        return p


def _refuse_far_conditional(program, start):
    """Refuses a conditional branch of the function's code sections into
    another section (R_PPC_REL14), reached or not: its reach is 32 KiB, and
    ld makes no stub for it, so that a link that lays the sections further
    apart fails ("relocation truncated to fit")."""
    for name in program.code_sections(start):
        for (sec, _), loc in sorted(program.code.items()):
            if sec == name and isinstance(loc, Located) and loc.insn.name == "bc" and \
                    loc.target and loc.target[0] == "code" and loc.target[1] != sec:
                raise Refused(f"{loc}: a conditional branch into another section, {loc.target[1]}, "
                              "which ld reaches through no stub: the link fails once the sections "
                              "lie 32 KiB apart")


def violated(claims):
    """A failure's words for the claims broken, each a contract.Claim or its key."""
    return C.violated(claims)


class Question(Policy):
    """What loads, stores, calls and returns mean, for every method: the
    string's loads go to the contract (string_load), and the stack follows
    the ABI, which has no red zone:

    - r1 is a constant offset from its entry value at every instruction,
      never above it and at most FRAME_MAX below (`depth` keeps the deepest);
    - the back chain holds at every instruction: whenever r1 moves down,
      the word at the new r1 holds the old r1; no store overwrites a
      pushed frame's word; r1 rises only to a frame's bottom or the entry r1;
    - every byte below the current r1 is volatile: an interrupt may write
      it at any instruction, so a load from there is arbitrary;
    - a load from the stack at or above r1 reads bytes that the routine
      stored itself; a store goes into its own frame (at or above r1, below
      the entry r1) or into the caller's LR save word, which the ABI gives it
      for the entry LR and nothing else: a backtrace reads it at any time;
    - the string's bytes are not among the stack bytes that it stored;
    - r2 and r13 hold their entry values at every instruction;
    - a direct branch into another section may pass through ld's stub,
      which sets r0, r11, r12 and CTR: they are arbitrary once it is taken."""

    def __init__(self, program, solver, entry):
        self.program, self.solver, self.e = program, solver, entry
        self.byte_names = 0
        self.fresh = 0
        self.depth = 0
        self.assumed = frozenset()  # the stack bytes that the string is assumed clear of

    def facts(self, path):
        return path.cond + self.e.assumptions

    def fail(self, path, message):
        """Fails the proof on a path, with a model of it; a path that cannot
        happen (only when forks are not pruned) is dropped instead."""
        raise Failed(message, self.model_of(path))

    def model_of(self, path):
        """A model of the path; a path that has none cannot happen, and is dropped."""
        model = self.solver.model(self.facts(path))
        if model is None:
            raise Impossible()
        return model

    def call(self, path, loc, name):
        self.fail(path, f"{loc}: {violated(['calls_nothing'])}: calls {name}")

    def check(self, path, loc, claims, what):
        """Each (name, fact) of claims holds on the path, or Failed names one."""
        claim = z3.And(*[_from_p(f, self.e.p) for _, f in claims])
        cex = self.solver.counterexample(self.facts(path), claim)
        if cex is None:
            return
        broken = [n for n, f in claims if z3.is_false(cex.eval(f, model_completion=True))]
        failed = Failed(f"{loc}: {what}: {violated(broken or [C.ALL_OF_IT])}", cex)
        failed.claims = [(n, f) for n, f in claims if n in broken]  # the report shows their values
        raise failed

    def arbitrary(self, bits, what):
        self.fresh += 1
        return z3.BitVec(f"{what}{self.fresh}", bits)

    # -- the stack
    def stack_offset(self, path, address):
        """The offset of an address from the entry r1 that is one constant
        under the path's facts, or None. A term that z3 does not fold (a
        stack address stored and reloaded comes back as Concat and Extract
        of its bytes) is asked of the solver, if the entry r1 is in it."""
        d = z3.simplify(address - self.e.r1)
        if z3.is_bv_value(d):
            return _signed32(d.as_long())
        if str(self.e.r1) not in _free_vars(address):
            return None
        return self.fixed_offset(path, address)

    def fixed_offset(self, path, term):
        """term - entry r1, if that is one constant under the path's facts, or None."""
        d = self.model_of(path).eval(term - self.e.r1, model_completion=True).as_long()
        if self.solver.valid(self.facts(path), term - self.e.r1 == d):
            return _signed32(d)
        return None

    def r1_offset(self, path, loc, r1):
        """r1's offset from its entry value, which must be one constant."""
        d = z3.simplify(r1 - self.e.r1)
        if z3.is_bv_value(d):
            return _signed32(d.as_long())
        d = self.fixed_offset(path, r1)
        if d is None:
            self.fail(path, f"{loc}: {violated(['constant_stack'])}: r1 is no fixed offset from its entry value")
        return d

    def word_at(self, path, d):
        keys = [d + j for j in range(4)]
        if not all(k in path.frame for k in keys):
            return None
        return join_bytes([path.frame[k] for k in keys])

    def stepped(self, path, loc, r1_before):
        self.reserved(path, loc)
        r1 = path.m.gpr[1]
        if r1.eq(r1_before):
            return
        old, new = self.r1_offset(path, loc, r1_before), self.r1_offset(path, loc, r1)
        if new > 0:
            self.fail(path, f"{loc}: {violated(['r1_above_entry'])}: r1 at entry r1{new:+d}")
        if -new > C.FRAME_MAX:
            self.fail(path, f"{loc}: {violated(['constant_stack'])}: r1 at entry r1{new:+d}, "
                            f"below the {C.FRAME_MAX} bytes that the proof takes")
        path.low = min(path.low, new)
        if new < old:
            word = self.word_at(path, new)
            if word is None or not self.solver.valid(self.facts(path), word == self.e.r1 + old):
                self.fail(path, f"{loc}: {violated(['back_chain'])}: r1 moves to entry r1{new:+d}, "
                                f"and the word there is not the old r1 (entry r1{old:+d})")
            path.chain += ((new, old),)
        else:
            # Popped to a frame's bottom or to the entry r1: r1 never rests
            # inside a frame, where the word at r1 is no back chain.
            if new != 0 and all(c[0] != new for c in path.chain):
                self.fail(path, f"{loc}: {violated(['back_chain'])}: r1 moves up to entry r1{new:+d}, "
                                f"inside a frame, not to a frame's bottom")
            path.chain = tuple(c for c in path.chain if c[0] >= new)
        path.frame = {k: v for k, v in path.frame.items() if k >= new}

    def reserved(self, path, loc):
        """r2 and r13 as at entry after every instruction: one used as
        scratch and restored is wrong all the same, since an interrupt or a
        signal handler may read it at any instruction."""
        m = path.m
        if all(m.gpr[r].eq(self.e.m.gpr[r]) for r in C.RESERVED_GPR):
            return
        self.check(path, loc, self.e.reserved_claims(m), "the reserved registers")

    def load(self, path, loc, address, size):
        d = self.stack_offset(path, address)
        if d is None:
            return self.string_load(path, loc, address, size)
        r1 = self.r1_offset(path, loc, path.m.gpr[1])
        out = []
        for k in range(d, d + size):
            if k < r1:
                out.append(self.arbitrary(8, "below_r1_"))  # an interrupt's, or anyone's
            elif k in path.frame:
                out.append(path.frame[k])
            else:
                self.fail(path, f"{loc}: {violated(['stack_read'])}: "
                                f"reads entry r1{k:+d}")
        return join_bytes(out)

    def store(self, path, loc, address, size, value):
        d = self.stack_offset(path, address)
        claim = violated(["store"])
        if d is None:
            self.fail(path, f"{loc}: {claim}: stores {size} bytes off the stack")
        i = loc.insn
        r1_after = d if i.access.update and i.ra == 1 else self.r1_offset(path, loc, path.m.gpr[1])
        in_frame = r1_after <= d and d + size <= 0
        if not (in_frame or (C.LR_SAVE[0] <= d and d + size <= C.LR_SAVE[1])):
            self.fail(path, f"{loc}: {claim}: stores at entry r1{d:+d}, r1 at entry r1{r1_after:+d}")
        for bottom, _ in path.chain:
            if d < bottom + 4 and bottom < d + size:
                self.fail(path, f"{loc}: {violated(['back_chain'])}: stores at entry r1{d:+d}, "
                                f"over the back chain word of the frame at entry r1{bottom:+d}")
        stored = bytes_of(value, size)
        self.lr_save_store(path, loc, d, stored)
        for j, byte in enumerate(stored):
            path.frame[d + j] = byte
        path.stored = path.stored | {d + j for j in range(size)}

    def lr_save_store(self, path, loc, d, stored):
        """A store into the caller's LR save word stores the entry LR's own
        bytes there: a backtrace, from an interrupt or from a callee, reads
        the word as the routine's return address."""
        lo, hi = C.LR_SAVE
        if d >= hi or d + len(stored) <= lo:
            return
        lr = bytes_of(self.e.lr, 4)
        wrong = [byte == lr[d + j - lo] for j, byte in enumerate(stored)
                 if lo <= d + j < hi and not byte.eq(lr[d + j - lo])]
        if wrong:
            self.check(path, loc, [(C.claim("lr_save_store"), z3.And(*wrong))],
                       f"a store at entry r1{d:+d}, into the caller's LR save word")

    def aligned(self, path, address, size):
        return self.solver.valid(self.facts(path), address & (size - 1) == 0)

    def reached(self, path):
        """A return or a call: the path's deepest r1 counts, if it can happen."""
        if -path.low > self.depth and self.solver.sat(self.facts(path)):
            self.depth = -path.low

    def clear_of_stores(self, path):
        """A load of the string gives the caller's byte, fresh, only if that
        byte is none of the stack bytes that the routine stored before:
        that is assumed, and kept for the report (`assumed`). The claims are
        checked without it, for every p: the routine cannot tell."""
        self.assumed |= path.stored

    def resolve_return(self, path, target):
        want = z3.simplify(self.e.lr & bv(~3))
        if target.eq(want):
            return True
        return self.solver.valid(self.facts(path), target == want)

    def wild_return(self, path, loc, target):
        if loc.insn.lk:
            # A call through a register to no address that the proof can
            # name: a gap of the proof, not a broken claim.
            self.model_of(path)  # a path that cannot happen is dropped
            raise Refused(f"{loc}: an indirect call to an address that is no function that the "
                          "object names, nor its own code")
        self.fail(path, f"{loc}: {violated(['return'])}: "
                        f"a {loc.insn.name} to neither the caller's LR nor the object's code")

    def branch(self, path, loc, where):
        """The normal path calls nothing and stays within the routine; no
        branch goes to a symbol that a program or library defining the same
        name takes over (a global or weak one of the object: ld makes a
        branch to it a call through the PLT, or binds it to another's)."""
        self.preemptible(path, loc)
        section, lo, hi = self.e.extent
        if loc.insn.lk and where != (loc.section, loc.offset + 4):
            self.fail(path, f"{loc}: {violated(['calls_nothing'])}: calls {where[0]}+{where[1]:#x}")
        if where[0] != section or not lo <= where[1] < hi:
            self.fail(path, f"{loc}: {violated(['within_routine'])}: "
                            f"to {where[0]}+{where[1]:#x}, outside {section}+[{lo:#x}, {hi:#x})")

    def stub(self, path, loc, where):
        """A direct branch into another section: ld reaches a target too far
        for it through a stub of its own (C.STUB_GPR), so that those
        registers and CTR are arbitrary at the target."""
        if loc.insn.name not in ("b", "bc") or where[0] == loc.section:
            return
        self.fresh += 1
        tag = f"stub{self.fresh}."
        for r in C.STUB_GPR:
            path.m.gpr[r] = z3.BitVec(f"{tag}r{r}", 32)
        path.m.ctr = z3.BitVec(f"{tag}ctr", 32)

    def preemptible(self, path, loc):
        sym = loc.symbol
        if sym is not None and sym.bind != "LOCAL":
            self.fail(path, f"{loc}: {violated(['preemptible'])}: "
                            f"to the {sym.bind.lower()} {sym.name}, which another definition takes over")


class Induction(Question):
    """One step of the induction: from the entry or a loop head to the
    next loop head or a return."""

    def __init__(self, program, solver, entry, heads):
        super().__init__(program, solver, entry)
        self.heads = heads
        self.arrivals = []

    def string_load(self, path, loc, address, size):
        g, e = path.ghost, self.e
        if size != 1:
            self.fail(path, f"{loc}: {violated(['byte_load'])}: a load of {size} bytes")
        self.check(path, loc, C.read_claims(e, g, address), "a load of the string")
        self.byte_names += 1
        b = z3.BitVec(f"byte{self.byte_names}", 8)
        path.cond += [z3.ULE(e.p, e.p + g["k"])]
        self.clear_of_stores(path)
        C.after_read(e, g, b)
        path.loads += 1
        return b

    def stop(self, path):
        if path.where in self.heads:
            self.arrivals.append(path)
            self.reached(path)
            return True
        return False

    def ret(self, path, loc):
        self.check(path, loc, C.return_claims(self.e, path.ghost, path.m), "the return")
        self.reached(path)


class Candidate:
    """A fact of a loop head's state: `name` for the report, `fact` a
    Boolean over the head's own variables; `defines`, when the fact is
    var == term, the variable (so that the state can take the term)."""

    def __init__(self, name, fact, defines=None, term=None):
        self.name, self.fact, self.defines, self.term = name, fact, defines, term


class Head:
    """A loop head: its variables, its candidate facts, and what survives."""

    def __init__(self, where, tag, first):
        self.where = where
        self.vars = Machine.fresh(f"{tag}.")
        self.chain, self.stored = first.chain, first.stored
        self.first = first
        self.frame_vars = {k: z3.BitVec(f"{tag}.frame{k:+d}", 8) for k in sorted(first.frame)}
        self.ghost = {name: z3.BitVec(f"{tag}.{name}", bits) for name, bits in C.GHOST.items()}
        self.candidates = []

    def meet(self, arrival):
        """Takes in an arrival whose frame holds other bytes (a loop that
        spills a value first stored in its body): the head keeps only the
        bytes that every arrival holds, with the candidates on them, and
        counts as stored every byte that any arrival stored. True if the
        head changed."""
        gone = {k for k in self.frame_vars if k not in arrival.frame}
        stored = self.stored | arrival.stored
        if not gone and stored == self.stored:
            return False
        self.stored = stored
        for k in gone:
            del self.frame_vars[k]
        self.candidates = [c for c in self.candidates if not isinstance(c.defines, tuple) or
                           all(c.defines[1] + j in self.frame_vars for j in range(c.term.size() // 8))]
        return True

    def frame_word(self, k):
        """The word of the frame at entry r1+k, big-endian, if k is word
        aligned and the head holds its four bytes; else None."""
        keys = [k + j for j in range(4)]
        if k % 4 or not all(j in self.frame_vars for j in keys):
            return None
        return z3.Concat(*[self.frame_vars[j] for j in keys])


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


def _from_p(fact, p):
    """A claim a = b on two addresses p + something as the equal claim
    a - p = b - p, the subtraction taken into each arm of an If and folded
    into each sum that holds p: the solver then compares offsets, most of
    them constants, where it would compare sums, each an adder of p; any
    other fact as it is."""
    if not (z3.is_eq(fact) and z3.is_bv(fact.arg(0)) and fact.arg(0).size() == p.size()):
        return fact
    a, b = fact.arg(0), fact.arg(1)
    name = str(p)
    if name not in _free_vars(a) or name not in _free_vars(b):
        return fact
    done = {}

    def less(t):
        key = t.get_id()
        if key not in done:
            if z3.is_app_of(t, z3.Z3_OP_ITE):
                done[key] = z3.If(t.arg(0), less(t.arg(1)), less(t.arg(2)))
            elif t.eq(p):
                done[key] = bv(0, p.size())
            elif z3.is_app_of(t, z3.Z3_OP_BADD) and [name in _free_vars(x) for x in t.children()].count(True) == 1:
                args = [less(x) if name in _free_vars(x) else x for x in t.children()]
                done[key] = z3.simplify(z3.Sum(args))
            else:
                done[key] = t - p
        return done[key]

    return _equal(less(a), less(b))


def _into_ifs(fact):
    """A branch's condition with each comparison of two words for equality
    taken into the Ifs of either side (_equal): a compare of a register
    that a merge made an If of the bytes that it may hold becomes the
    bytes' own comparisons, by the same conditions."""
    if z3.is_eq(fact) and z3.is_bv(fact.arg(0)) and \
            any(z3.is_app_of(x, z3.Z3_OP_ITE) for x in fact.children()):
        return _equal(fact.arg(0), fact.arg(1))
    if z3.is_not(fact):
        return z3.Not(_into_ifs(fact.arg(0)))
    return fact


def _equal(a, b):
    """a = b, the equality taken into each arm of an If of either side, so
    that where the arms are constants it folds to True or False: the
    solver gets a formula of the Ifs' conditions, where it would compare
    two words."""
    done = {}

    def eq(x, y):
        key = (x.get_id(), y.get_id())
        if key not in done:
            if z3.is_app_of(x, z3.Z3_OP_ITE):
                done[key] = z3.If(x.arg(0), eq(x.arg(1), y), eq(x.arg(2), y))
            elif z3.is_app_of(y, z3.Z3_OP_ITE):
                done[key] = z3.If(y.arg(0), eq(x, y.arg(1)), eq(x, y.arg(2)))
            else:
                done[key] = z3.simplify(x == y)
        return done[key]

    return z3.simplify(eq(a, b))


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


class Inductive:
    """The proof for every length."""

    # The candidates in two tiers: the registers', the stack's and the
    # bytes' facts, and CTR's where a branch counts it; then, only once a
    # failure of those does not reproduce on a run, the CR bits' facts too,
    # which cost every object that proves without them.
    TIERS = (False, True)
    # The longest string before a loop head that a counterexample's run
    # builds; a counterexample at a head further on is not run.
    PREFIX_MAX = 4096

    def __init__(self, program, entry_symbol, solver=None):
        self.program = program
        self.solver = solver or Solver()
        self.entry_symbol = entry_symbol
        self.begin = Start(program, entry_symbol)
        self.e, self.start = self.begin.e, self.begin.where
        self.conditions = False
        self.heads = {}
        self.edges = {}
        self.depth = 0
        self.assumed = frozenset()

    def inputs(self):
        e = self.e
        names = {str(v) for _, v in e.m.slots()}
        return names | {str(b) for b in self.program.base.values()} | \
            {str(b) for b in self.program.externals.values()}

    def make_candidates(self, head, first):
        """Every candidate fact of a head, from the first arrival's values
        that depend on the inputs alone and from the menu. A value of the
        inputs comes first, so that while it holds the head's state takes
        it (head_path), and a head first reached from this one sees it as
        such: a flag set to 1 before a loop, and not a menu term that equals
        1 only under the facts."""
        inputs = self.inputs()
        cands = []
        slots = dict(head.vars.slots())
        arrived = dict(first.m.slots())
        menu = C.menu(self.e, head.ghost)  # the same terms for every register
        for name, var in slots.items():
            base = z3.simplify(arrived[name])
            if _free_vars(base) <= inputs:
                cands.append(Candidate(f"{name} = {_show(base)}", var == base, name, base))
            if var.sort() == z3.BitVecSort(32):
                for tname, term in menu:
                    cands.append(Candidate(f"{name} = {tname}", var == term, name, term))
        for k, var in head.frame_vars.items():
            base = z3.simplify(first.frame[k])
            if _free_vars(base) <= inputs:
                cands.append(Candidate(f"stack r1{k:+d} = {_show(base)}", var == base, ("frame", k), base))
        # A frame word (a spilled register, at -O0 every variable) takes
        # the menu as a register does.
        for k in head.frame_vars:
            word = head.frame_word(k)
            if word is not None:
                for tname, term in menu:
                    cands.append(Candidate(f"stack r1{k:+d} = {tname}", word == term, ("frame", k), term))
        for name, fact in C.ghost_facts(self.e, head.ghost):
            cands.append(Candidate(name, fact))
        if self.conditions:
            cands += self.condition_candidates(head)
        cands += self.count_candidates(head, first, inputs)
        head.candidates = cands

    def code(self):
        """The instructions of the function's code sections."""
        if not hasattr(self, "_code"):
            names = self.program.code_sections(self.start)
            self._code = [loc for (sec, _), loc in sorted(self.program.code.items())
                          if sec in names and isinstance(loc, Located)]
        return self._code

    def tested_bits(self):
        """The CR bits that a conditional branch of the function tests."""
        return {loc.insn.bi for loc in self.code() if loc.insn.is_branch and loc.insn.name != "b"
                and not loc.insn.bo & 0x10}

    def condition_candidates(self, head):
        """A CR bit that a branch tests, as the compare or the recording
        operation of the function that may have set it left it: its relation
        to the compared registers as they stand at the head (CR0.EQ =
        (r9 = 0) for cmpwi r9,0; rlwinm. r0,... gives CR0.EQ = (r0 = 0)).
        A branch that tests a bit again, after a loop head, takes the
        compare's answer from these and the registers' own facts."""
        v, tested = head.vars, self.tested_bits()
        out, seen = [], set()

        def add(bit, name, fact):
            # The bit as the compare's answer, or one side of it: where a
            # head is reached from two compares (the bit set by another
            # on one way), the side that each keeps may still hold.
            if bit in tested and (bit, name) not in seen:
                seen.add((bit, name))
                out.append(Candidate(f"cr{bit} = ({name})", v.cr[bit] == fact))
                out.append(Candidate(f"cr{bit} implies ({name})", z3.Implies(v.cr[bit], fact)))
                out.append(Candidate(f"({name}) implies cr{bit}", z3.Implies(fact, v.cr[bit])))

        for loc in self.code():
            i = loc.insn
            if i.name in _COMPARES:
                if i.name in ("cmpi", "cmpli") and loc.imm16 is not None:
                    continue  # a field that the linker fills
                b = v.gpr[i.rb] if i.name in ("cmp", "cmpl") else bv(i.imm)
                shown = f"r{i.rb}" if i.name in ("cmp", "cmpl") else str(i.imm)
                signed = i.name in ("cmp", "cmpi")
                f = 4 * i.crf
                for left, a in self.compared(f"r{i.ra}", v.gpr[i.ra], head):
                    add(f, f"{left} <{'' if signed else 'u'} {shown}", a < b if signed else z3.ULT(a, b))
                    add(f + 1, f"{left} >{'' if signed else 'u'} {shown}", a > b if signed else z3.UGT(a, b))
                    add(f + 2, f"{left} = {shown}", a == b)
            elif (i.rc or i.name in ("andi.", "andis.", "addic.")) and len(i.writes_gpr()) == 1:
                (r,) = i.writes_gpr()
                for left, a in self.compared(f"r{r}", v.gpr[r], head):
                    add(0, f"{left} < 0", a < 0)
                    add(1, f"{left} > 0", a > 0)
                    add(2, f"{left} = 0", a == 0)
            if i.name in _COMPARES or i.rc or i.name in ("andi.", "andis.", "addic."):
                f = 4 * i.crf if i.name in _COMPARES else 0
                add(f + 3, "so", v.so)
        return out

    @staticmethod
    def compared(name, register, head):
        """What a compare's register may have held, as a loop head sees it:
        the register itself, or the latest two bytes read (a loop loads the
        next byte into the register that it compared)."""
        g = head.ghost
        return [(name, register), ("zext(b)", z3.ZeroExt(24, g["b"])), ("zext(b')", z3.ZeroExt(24, g["bp"]))]

    def count_candidates(self, head, first, inputs):
        """CTR counted down once a byte, where a branch of the function
        counts it (bdnz, bdz and their conditional forms): ctr + k, its
        sum with the bytes read, as it stood at the head's first arrival."""
        if not any(loc.insn.is_branch and loc.insn.name != "b" and not loc.insn.bo & 4
                   for loc in self.code()):
            return []
        base = z3.simplify(first.m.ctr + first.ghost["k"])
        if not _free_vars(base) <= inputs:
            return []
        return [Candidate(f"ctr = {_show(base)} - k", head.vars.ctr + head.ghost["k"] == base)]

    def head_path(self, head):
        """A path at a head from its surviving facts: a register or stack
        bytes that a fact defines take its term; the other facts are assumed."""
        values = dict(head.vars.slots())
        frame = dict(head.frame_vars)
        defined, assumed = set(), []
        for c in head.candidates:
            if isinstance(c.defines, tuple):
                k, n = c.defines[1], c.term.size() // 8
                keys = {("frame", k + j) for j in range(n)}
                if keys & defined:
                    assumed.append(c.fact)
                    continue
                defined |= keys
                for j, byte in enumerate(bytes_of(c.term, n)):
                    frame[k + j] = byte
            elif c.defines is not None and c.defines not in defined:
                defined.add(c.defines)
                values[c.defines] = c.term
            else:
                assumed.append(c.fact)
        sub = Substitution([(v, values[n]) for n, v in head.vars.slots()] +
                           [(v, frame[k]) for k, v in head.frame_vars.items()])
        assumed = [sub(f) for f in assumed]
        return Path(Machine.from_slots(values), [self.e.p != 0] + assumed, head.where, head.ghost,
                    frame, head.chain, head.stored)

    def arrival_facts(self, head, path):
        """The head's candidates, as facts of a path that arrives there."""
        pairs = [(v, t) for (_, v), (_, t) in zip(head.vars.slots(), path.m.slots())]
        pairs += [(head.frame_vars[k], path.frame[k]) for k in head.frame_vars]
        pairs += [(head.ghost[k], path.ghost[k]) for k in head.ghost]
        sub = Substitution(pairs)
        return [sub(c.fact) for c in head.candidates]

    # The most candidates that one query of filter() asks about.
    FILTER_CHUNK = 64

    def filter(self, head, path):
        """Drops the head's candidates that an arrival does not keep; True if
        any dropped. What it keeps is the candidates that the arrival's facts
        imply, each on its own: it asks of FILTER_CHUNK of them at a time,
        each model dropping those that it breaks, the candidates before the
        chunk shown kept."""
        dropped = False
        facts = path.cond + self.e.assumptions
        arrived = dict(zip(map(id, head.candidates),
                           (_from_p(f, self.e.p) for f in self.arrival_facts(head, path))))
        kept = 0  # the candidates before this many are implied
        while kept < len(head.candidates):
            chunk = head.candidates[kept:kept + self.FILTER_CHUNK]
            model = self.solver.model(facts + [z3.Not(z3.And(*[arrived[id(c)] for c in chunk]))])
            if model is None:
                kept += len(chunk)
                continue
            keep = [c for c in head.candidates
                    if not z3.is_false(model.eval(arrived[id(c)], model_completion=True))]
            if len(keep) == len(head.candidates):
                raise Refused("a model breaks the facts' conjunction but none of them")
            head.candidates = keep
            dropped = True
        return dropped

    def run_from(self, path, head=None):
        """The arrivals of a step from the entry or from `head`. A failure
        keeps where its step began (`head`, None for the entry) and how many
        bytes it loaded (`loads`), which name its counterexample's bytes."""
        q = Induction(self.program, self.solver, self.e, set(self.heads))
        try:
            explore(self.program, self.solver, q, [path])
        except Failed as f:
            f.head, f.loads = head, q.byte_names
            raise
        self.depth = max(self.depth, q.depth)
        self.assumed |= q.assumed
        return q.arrivals

    def prove(self):
        """The search, in each tier of candidates until one proves. A
        failure with a counterexample is a claim violated only if a run of
        the object from the counterexample's entry state breaks a claim
        (reproduce); else the next tier tries, and after the last the
        invariant at the failure's loop head is too weak: refused."""
        for conditions in self.TIERS:
            self.conditions = conditions
            self.heads, self.edges, self.depth, self.assumed = {}, {}, 0, frozenset()
            try:
                return self.search()
            except Failed as f:
                if conditions == self.TIERS[-1] and f.model is None:
                    raise  # a fact of the loops' graph, with no counterexample to run
                if f.model is not None:
                    found = self.reproduce(f)
                    if found is not None:
                        raise found
                gap = f
        found = self.short_witness()
        if found is not None:
            raise found
        where = "the entry's step" if getattr(gap, "head", None) is None else \
            f"the invariant at {gap.head.where[0]}+{gap.head.where[1]:#x} is too weak"
        raise Refused(f"{where}: the counterexample does not reproduce on a run ({gap})")

    # The lengths that short_witness() runs the bounded proof for.
    WITNESS_LENGTHS = range(0, 5)

    def short_witness(self):
        """Failed, as a run breaks a claim on a string that the bounded
        proof of a short length fails on, or None: an object that is wrong
        for a short string is reported so, though the inductive proof's own
        counterexample, a state that its facts allow, is none that a run
        reaches."""
        for n in self.WITNESS_LENGTHS:
            try:
                _bounded_length(self.program, self.begin, n, self.solver)
            except Failed as g:
                if g.model is None:
                    continue
                ev = lambda t: g.model.eval(t, model_completion=True).as_long()
                found = self.run_counterexample(g.model, [[ev(b) for b in g.question.bytes]], [])
                if found is not None:
                    return found
            except Refused:
                return None
        return None

    def reproduce(self, f, again=True):
        """Failed, the claim as a run of the object breaks it, if one of the
        runs that f's counterexample gives breaks a claim; else None. The
        runs start from the counterexample's entry state (its registers, p
        and ch), on its string: the bytes that the failing step loaded, after
        those that a loop head's facts say were read before it (prefix()),
        with a terminator after them unless they hold one; and, since a
        state that a head's facts allow may lie just short of one that a run
        reaches, on the same bytes with one to three more before the
        terminator. A counterexample that reads more bytes before its head
        than a run can hold is asked for again (`again`) with at most
        PREFIX_MAX of them; if none fails so, it is refused by name."""
        ev = lambda t: f.model.eval(t, model_completion=True).as_long()
        c = ev(self.e.ch) & 0xFF
        fill = 1 if c != 1 else 2
        h = f.head
        if h is not None and ev(h.ghost["k"]) > self.PREFIX_MAX:
            if not again:
                return None
            start = self.head_path(h)
            start.cond.append(z3.ULE(h.ghost["k"], self.PREFIX_MAX))
            try:
                self.run_from(start, h)
            except Failed as g:
                return self.reproduce(g, again=False) if g.model is not None else None
            raise Refused(f"the counterexample has read {ev(h.ghost['k'])} bytes at the loop head at "
                          f"{h.where[0]}+{h.where[1]:#x}, more than a run holds, and none that has "
                          f"read at most {self.PREFIX_MAX} fails there: not reproduced ({f})")
        loaded = [ev(z3.BitVec(f"byte{n}", 8)) for n in range(1, f.loads + 1)]
        base = (self.prefix(h, ev, c, fill) if h is not None else []) + loaded
        string = base[:base.index(0)] if 0 in base else base
        return self.run_counterexample(f.model, [base] + [string + [fill] * more for more in (1, 2, 3)],
                                       [f])

    def run_counterexample(self, model, strings, failures):
        """Failed, as a run from the model's entry state on one of the
        strings (the bytes at p) breaks a claim, or None: the message of
        the failure of `failures` that names a claim the run breaks, else
        the run's own."""
        from ppc import concrete  # qemu, asked only on a failure
        from ppc.semantics import XER_UNHELD

        ev = lambda t: model.eval(t, model_completion=True).as_long()
        e = self.e
        regs = {"gpr": [ev(g) for g in e.m.gpr],
                "cr": sum(z3.is_true(model.eval(b, model_completion=True)) << (31 - i)
                          for i, b in enumerate(e.m.cr)),
                "xer": ev(e.m.xer_word()) & ~XER_UNHELD, "lr": ev(e.lr), "ctr": ev(e.m.ctr)}
        try:
            found = concrete.reproduce(self.program, self.entry_symbol,
                                       [(regs, ev(e.p), bytes_) for bytes_ in strings])
        except concrete.Unrunnable as u:
            raise Refused(f"the counterexample cannot be run ({u}): {', '.join(map(str, failures))}")
        if found is None:
            return None
        broken, regs, p, string = found
        run = f"on a run: p={p:#x}, ch={regs['gpr'][4]:#x}, L={len(string) - 1}, bytes " + \
            " ".join(f"{b:02x}" for b in string[:24]) + (" ..." if len(string) > 24 else "")
        for f in failures:
            if set(C.named_in(str(f))) & set(broken.claims):
                out = Failed(f"{f} ({run})", f.model)
                out.claims = getattr(f, "claims", ())  # for the report, as Question.check keeps them
                return out
        return Failed(f"{violated(broken.claims)}: {broken.detail} ({run})")

    def prefix(self, head, ev, c, fill):
        """The bytes read before a loop head, as its facts in the model have
        them: k of them, b the last, b' the one before (unless 0, which no
        run has read before its last byte), c at m, m' and m'', the filler
        elsewhere (neither 0 nor c)."""
        g = {name: ev(v) for name, v in head.ghost.items()}
        k = g["k"]
        pre = [fill] * k
        for m in (g["mpp"], g["mp"], g["m"]):
            if 0 < m <= k:
                pre[m - 1] = c
        if k >= 2 and g["bp"]:
            pre[k - 2] = g["bp"]
        if k >= 1:
            pre[k - 1] = g["b"]
        return pre

    def search(self):
        entry = self.begin.path(self.solver, [self.e.p != 0],
                                "the assumptions at the entry cannot all hold",
                                {name: bv(0, bits) for name, bits in C.GHOST.items()})
        # The entry's own step: its loads and returns are checked now, once.
        for w in sorted(self.program.loop_heads(self.start)):
            self.heads[w] = None
        pending = []
        # Head by head, each head's arrivals in the order that they came.
        arrivals = sorted(self.run_from(entry), key=lambda a: a.where)
        for a in arrivals:
            self.arrive(a, pending)
        while pending:
            w = pending.pop(0)
            h = self.heads[w]
            start = self.head_path(h)
            if not self.solver.sat(start.cond + self.e.assumptions):
                raise Failed(f"{w[0]}+{w[1]:#x}: the loop head's facts cannot all hold")
            arrivals = self.run_from(start, h)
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
            t = Head(a.where, f"h{a.where[1]:x}", a)
            self.make_candidates(t, a)
            self.heads[a.where] = t
            self.filter(t, a)
            pending.append(a.where)
            return
        if a.chain != t.chain:
            r1 = [z3.simplify(p.m.gpr[1] - self.e.r1) for p in (a, t.first)]
            if not r1[0].eq(r1[1]):
                show = [f"{_signed32(v.as_long()):+d}"
                        if z3.is_bv_value(v) else f" + {_show(v)}" for v in r1]
                where = f"{a.where[0]}+{a.where[1]:#x}"
                raise Failed(f"{where}: {violated(['constant_stack'])}: r1 at the loop head is "
                             f"entry r1{show[1]} on one arrival, entry r1{show[0]} on another")
            raise Refused(f"{a.where}: arrivals with different stacks (frames pushed)")
        met = t.meet(a)
        if (self.filter(t, a) or met) and a.where not in pending:
            pending.append(a.where)

    def check_termination(self):
        """Every cycle through the heads loads a byte: the steps that load
        nothing form no cycle."""
        graph = {w: {t for t, n in es if n == 0} for w, es in self.edges.items()}
        state = {}

        def visit(w, trail):
            if state.get(w) == 1:
                raise Failed(f"{violated(['termination'])}: a loop that loads no byte: through {', '.join(f'{s}+{o:#x}' for s, o in trail)}")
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


_COMPARES = ("cmp", "cmpl", "cmpi", "cmpli")


def _show(term):
    s = str(term).replace("\n", " ")
    s = re.sub(r"\s+", " ", s)
    return s if len(s) <= 60 else s[:57] + "..."


class Bounded(Question):
    """Every string of one length L: its bytes are L non-zero values and a
    terminator, the n-th load must read byte n, and a return must give the
    model's result having read all L+1 bytes."""

    def __init__(self, program, solver, entry, length):
        super().__init__(program, solver, entry)
        self.length = length
        # A path loads at most L+1 bytes, so one that runs longer than L+2
        # times the object's words has run through some word twice between
        # two loads: a loop iteration that loads nothing.
        self.max_steps = (length + 2) * len(program.code)
        self.bytes = [z3.BitVec(f"s{i}", 8) for i in range(length)] + [bv(0, 8)]
        self.returns = []
        self.impossible = []  # the conditions of the paths dropped as impossible

    prune_forks = False

    def string_load(self, path, loc, address, size):
        n, e = path.loads, self.e
        if size != 1:
            self.fail(path, f"{loc}: {violated(['byte_load'])}: a load of {size} bytes")
        if n > self.length:
            self.fail(path, f"{loc}: {violated(['nonzero'])}: "
                            f"load #{n} reads past the terminator")
        if not z3.is_true(z3.simplify(address == e.p + n)):
            self.check(path, loc, [(C.claim("address"), address == e.p + n)], f"load #{n}")
        self.clear_of_stores(path)
        path.loads += 1
        return self.bytes[n]

    def ret(self, path, loc):
        e, m = self.e, path.m
        if path.loads != self.length + 1:
            self.fail(path, f"{loc}: {violated(['all_read'])}: "
                            f"returns having read {path.loads} of the {self.length + 1} bytes")
        self.check(path, loc, [(C.claim("result"), m.gpr[3] == C.bounded_result(e, self.bytes))] + e.kept(m),
                   "the return")
        self.returns.append(path.condition())
        self.reached(path)

    def merge_key(self, path):
        return (path.loads, path.stack_shape(), len(path.calls))

    def fork(self, solver, taken):
        """A fork splits a path on a guard of its condition (Solver.guard)."""
        g = solver.guard(_into_ifs(taken))
        return g, z3.Not(g)

    def forked(self, yes, no, taken):
        """On the side of a fork where a byte of the string equals a term
        that holds no later byte (a compare of the byte loaded with ch or
        with a byte before it), the byte becomes that term in the side's
        registers, stack words and ghost values, which it equals on every
        string that takes the side: a register that the paths merged from
        such sides hold, such as the byte that matched ch, is then one term
        on all of them, not an If of the bytes that it was on each."""
        side, fact = (no, taken.arg(0)) if z3.is_not(taken) else (yes, taken)
        if not (z3.is_eq(fact) and z3.is_bv(fact.arg(0))):
            return
        index = {str(b): n for n, b in enumerate(self.bytes[:self.length])}
        pairs = [(x, y) for x, y in ((fact.arg(0), fact.arg(1)), (fact.arg(1), fact.arg(0)))
                 if z3.is_const(x) and str(x) in index and not y.eq(x) and
                 all(index.get(v, -1) < index[str(x)] for v in _free_vars(y))]
        if not pairs:
            return
        byte, term = pairs[0]
        swap = lambda t: z3.substitute(t, (byte, term))
        side.m = Machine.from_slots({name: swap(v) for name, v in side.m.slots()})
        side.frame = {k: swap(v) for k, v in side.frame.items()}
        side.ghost = {k: swap(v) if z3.is_expr(v) else v for k, v in side.ghost.items()}

    def model_of(self, path):
        """A path found impossible is kept, for the check that every string returns."""
        try:
            return super().model_of(path)
        except Impossible:
            self.impossible.append(path.condition())
            raise

    def runaway(self, path, loc):
        self.fail(path, f"{loc}: {violated(['termination'])}: a path runs past {self.max_steps} "
                        f"instructions having loaded {path.loads} bytes")


def bounded(program, entry_symbol, lengths, solver):
    """Every string of each length in turn: yields each length's question
    once its proof is done. A failure carries its question (`question`)."""
    begin = Start(program, entry_symbol)
    for n in lengths:
        yield _bounded_length(program, begin, n, solver)


def _bounded_length(program, begin, length, solver):
    e = begin.e
    q = Bounded(program, solver, e, length)
    try:
        # The string, p to p+L, lies below the top of the address space.
        start = begin.path(solver, [e.p != 0, z3.ULE(e.p, e.p + length)] + [b != 0 for b in q.bytes[:length]],
                           "the assumptions of the bounded proof are unsatisfiable")
        explore(program, solver, q, [start])
        # Not vacuous: every string of the length reaches a return. A fork
        # splits a path on a guard, a merge joins two: where the returns
        # and the paths found impossible cover every value of the guards,
        # which is a question of Booleans alone, they cover every string,
        # since a string gives each guard a value and takes no impossible
        # path. Else the strings are asked themselves.
        assumed = start.cond + e.assumptions
        covered = z3.Or(*q.returns, *q.impossible)
        if solver.counterexample(assumed, covered, defined=False) is None:
            cex = None
        else:
            cex = solver.counterexample(assumed, z3.Or(*q.returns))
        if cex is not None:
            raise Failed(f"{violated(['every_string_returns'])}: a string of length {length} "
                         "on which no path returns", cex)
    except Failed as f:
        f.question = q  # whose terms the counterexample gives values to
        raise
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


# A path's ghost value on the null path: the return addresses of the calls
# into the object's own code that it made.
CALLS_IN = "calls in"


class NullPath(Question):
    """p null: one call of kern_assert with the contract's arguments, r1 the
    bottom of the routine's own frame at it, the back chain whole from
    there and a return address in each LR save word that a backtrace reads,
    no read of p, the result null. The report may lie in another section,
    past ld's stub (Question.stub), and be a function of its own.
    The callee has the powers that the ABI gives it: after the call, the
    volatile registers, all of XER, CTR and LR, every byte below the r1 that
    it received and its LR save word at 4(r1) are arbitrary."""

    def __init__(self, program, solver, entry, callee, file, line):
        super().__init__(program, solver, entry)
        self.callee, self.file, self.line = callee, file, line
        self.returns = 0

    def in_data(self, name, d):
        return not self.program.sections[name].code and d < self.program.sections[name].size

    def string_load(self, path, loc, address, size):
        word = self.program.table_word(self.facts(path), address, size, self.solver)
        if word is not None:
            return word
        where = section_offset(self.program, self.solver, self.facts(path), address, self.in_data)
        if where is None or not self.in_data(*where):
            through_p = z3.is_bv_value(z3.simplify(address - self.e.p))
            self.fail(path, f"{loc}: {violated(['p_never_read' if through_p else 'own_data_only'])}"
                            " (p is null)")
        return self.program.read(*where, size)

    def pointer_string(self, path, loc, term, claim):
        where = section_offset(self.program, self.solver, self.facts(path), term,
                               lambda name, d: d < self.program.sections[name].size)
        if where is None:
            self.fail(path, f"{loc}: {violated([claim])}: not a pointer into the object's data")
        return self.program.string(*where)

    def call(self, path, loc, name):
        if name != self.callee:
            self.fail(path, f"{loc}: {violated([C.claim('calls_only', callee=self.callee)])}: calls {name}")
        m = path.m
        self.check(path, loc, C.call_claims(m, self.line), f"the call of {name}")
        if loc.plt is not None:
            self.check(path, loc, C.plt_call_claims(m, self.program.got_pointer(loc.plt)),
                       f"the call of {name} through the PLT")
        if loc.plt_call:
            self.check(path, loc, C.inline_plt_claims(m, self.program.directs[name], self.program.externals[name]),
                       f"the inline PLT call of {name}")
        for reg, claim, want in C.null_arguments(self.file):
            got = self.pointer_string(path, loc, m.gpr[reg], claim)
            if got != want:
                self.fail(path, f"{loc}: {violated([claim])}: {got!r}, not {want!r}")
        d = self.r1_offset(path, loc, m.gpr[1])
        # The callee writes below the r1 it gets and at 4(r1): all of that
        # must be the routine's own frame, which the back chain links.
        if d + C.LR_SAVE[1] > 0:
            self.fail(path, f"{loc}: {violated(['frame_at_call'])}: "
                            f"r1 at entry r1{d:+d}")
        self.chain_at_call(path, loc, d)
        path.calls.append(loc)
        self.reached(path)
        self.return_addresses(path, loc, d)
        self.fresh += 1
        tag = f"after{self.fresh}."
        for r in C.VOLATILE_GPR:
            m.gpr[r] = z3.BitVec(f"{tag}r{r}", 32)
        for b in C.VOLATILE_CR:
            m.cr[b] = z3.Bool(f"{tag}cr{b}")
        m.set_xer_word(z3.BitVec(f"{tag}xer", 32))
        m.lr, m.ctr = z3.BitVec(f"{tag}lr", 32), z3.BitVec(f"{tag}ctr", 32)
        path.frame = {k: v for k, v in path.frame.items() if k >= d}
        for k in range(d + C.LR_SAVE[0], d + C.LR_SAVE[1]):
            path.frame[k] = z3.BitVec(f"{tag}frame{k:+d}", 8)

    def branch(self, path, loc, where):
        self.preemptible(path, loc)  # its report may lie in another function
        self.stub(path, loc, where)
        if loc.insn.lk and where != (loc.section, loc.offset + 4):
            # A call into the object's own code: LR its return address,
            # which a frame of the callee's may hold (return_addresses).
            path.ghost[CALLS_IN] = path.ghost.get(CALLS_IN, ()) + (path.m.lr,)

    def chain_at_call(self, path, loc, d):
        """The back chain from r1 (entry r1+d) up to the entry r1, link by
        link: each frame's word is the r1 of the frame above, and none lies
        in the callee's LR save word, which the callee writes."""
        above = dict(path.chain)
        claim = violated(["back_chain_at_call"])
        at = d
        while at != 0:
            word = self.word_at(path, at)
            if at not in above or word is None or \
                    not self.solver.valid(self.facts(path), word == self.e.r1 + above[at]):
                self.fail(path, f"{loc}: {claim}: the word at entry r1{at:+d} is not the r1 of a frame above")
            if at < d + C.LR_SAVE[1] and d + C.LR_SAVE[0] < at + 4:
                self.fail(path, f"{loc}: {claim}: the callee's LR save word, at entry r1{d + C.LR_SAVE[0]:+d}, "
                                f"is the back chain word at entry r1{at:+d}")
            at = above[at]

    def return_addresses(self, path, loc, d):
        """What a backtrace from the callee reads as each frame's return
        address: for the frame at the bottom b of a link b -> t of the back
        chain, the LR save word at t+4, which the frame's callee writes.
        Each must hold a return address: the caller's LR save word the
        entry LR, and a word in the routine's own frames the entry LR or
        the return address of a call into the object's code that the path
        made. The callee writes its own, at 4(r1)."""
        above = dict(path.chain)
        at = d
        while at in above:  # chain_at_call checked each link
            top = above[at]
            word = self.word_at(path, top + C.LR_SAVE[0])
            wants = [self.e.lr] + (list(path.ghost.get(CALLS_IN, ())) if top != 0 else [])
            where = f"the LR save word at entry r1{top + C.LR_SAVE[0]:+d}, the return address " \
                    f"of the frame at entry r1{at:+d},"
            if word is None:
                self.fail(path, f"{loc}: {violated(['return_addresses'])}: "
                                f"{where} holds nothing "
                                "that the routine stored")
            if not any(word.eq(w) for w in wants):
                want = "the entry LR" if top == 0 else \
                    "the entry LR nor the return address of a call that the path made"
                self.check(path, loc, [(C.claim("return_addresses"),
                                        z3.Or(*[word == w for w in wants]))],
                           f"{where} not {want}")
            at = top

    def ret(self, path, loc):
        e, m = self.e, path.m
        if len(path.calls) != 1:
            self.fail(path, f"{loc}: {violated([C.claim('one_call', callee=self.callee)])}: "
                            f"returns after {len(path.calls)} calls")
        self.check(path, loc, C.null_return_claims(e, m), "the return")
        self.returns += 1
        self.reached(path)


def null_path(program, entry_symbol, callee, file, line, solver):
    begin = Start(program, entry_symbol)
    q = NullPath(program, solver, begin.e, callee, file, line)
    start = begin.path(solver, [begin.e.p == 0], "the assumptions of the null path are unsatisfiable")
    explore(program, solver, q, [start])
    if q.returns == 0:
        raise Failed(f"{violated(['null_returns'])}: no path returns")
    return q


def one_body(program, names):
    syms = [program.function(n) for n in names]
    first = syms[0]
    for s in syms:
        if s.bind != "GLOBAL":
            raise Failed(f"{violated(['one_body'])}: {s.name} is {s.bind}, not a global function")
        if (s.section, s.value, s.size) != (first.section, first.value, first.size):
            raise Failed(f"{violated(['one_body'])}: {s.name} is not the body of {first.name}: "
                         f"{s.section}+{s.value:#x} size {s.size}")
    return first
