# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 4: running an object's code symbolically.

Program is an object as the linker would see it: each allocated section at
a symbolic base address, each instruction decoded, and each relocation
applied as a term (a relocated 16-bit field, a branch's target, a data
word). A relocation the proof does not know is refused.

Path is one symbolic run: the Machine, the path condition, where it is,
and what the question keeps beside it (its `ghost` values, the stack bytes
it stored, the frames it pushed, the calls made). explore() runs paths to
their ends, forking at branches whose condition can go either way and
merging paths that reach the same place in the same situation; the question
decides, through its Policy, what loads, stores and calls mean, what each
step must keep (`stepped`), and where a path stops.

Solver counts every query, for the figures; its limit is z3's resource
count, never a clock, and a limit reached is a refusal (LimitReached).
"""
import heapq
import itertools

import z3

from ppc import elf as elfmod
from ppc.decode import Unknown, decode_words
from ppc.semantics import Machine, Unsupported, bv, step


class Refused(Exception):
    """Code, a form or a relocation that the proof does not know."""


class Failed(Exception):
    """A property does not hold; `detail` says where and why."""

    def __init__(self, message, model=None):
        super().__init__(message)
        self.model = model


class Impossible(Exception):
    """Raised by a question for a path that cannot happen: it is dropped."""


# Each query's budget, in z3's own deterministic resource units: the same
# query takes the same count on any machine at any load, so a verdict never
# depends on a clock. The proofs' largest query takes some tens of millions;
# a count moves with the terms that z3 holds from the run before the query,
# so that the same query after another method's takes another count.
RLIMIT = 500_000_000


def _resource_count(s):
    """z3's count of resource units, which runs on across queries; each
    query's limit counts from where it stands."""
    stats = s.statistics()
    return next((stats.get_key_value(k) for k in stats.keys() if k == "rlimit count"), 0)


class LimitReached(Refused):
    """The solver reached its resource limit: no verdict on the claim."""


_guards = itertools.count()  # every guard's name apart, whichever Solver made it


class Solver:
    """Each query on its own z3 solver. `guard` names a fact by a fresh
    Boolean, and a query that names a guard takes its definition along (and
    those of the guards that the definition names): a question that forks on
    guards keeps its paths' conditions small, and can ask a question of
    their Boolean skeleton alone (defined=False)."""

    def __init__(self, rlimit=RLIMIT):
        self.queries = 0
        self.rlimit = rlimit
        self.most = 0  # the largest count that a query took
        self.defined = {}  # a guard's id -> guard == its fact

    def guard(self, fact):
        g = z3.Bool(f"fork{next(_guards)}")
        self.defined[g.get_id()] = g == fact
        return g

    def definitions(self, facts):
        out, seen, todo = [], set(), list(facts)
        while todo:
            t = todo.pop()
            if t.get_id() in seen:
                continue
            seen.add(t.get_id())
            d = self.defined.get(t.get_id())
            if d is not None:
                out.append(d)
                todo.append(d.arg(1))
            else:
                todo.extend(t.children())
        return out

    def _check(self, facts, defined=True):
        self.queries += 1
        s = z3.SolverFor("QF_BV")  # the proofs' facts are all bit-vectors and Booleans
        s.set("rlimit", self.rlimit)
        s.add(*facts)
        if defined and self.defined:  # else no guard to look for
            s.add(*self.definitions(facts))
        before = _resource_count(s)
        r = s.check()
        self.most = max(self.most, _resource_count(s) - before)
        if r == z3.unknown:
            raise LimitReached(f"resource limit {self.rlimit} reached ({s.reason_unknown()})")
        return r, s

    def sat(self, facts):
        return self._check(facts)[0] == z3.sat

    def model(self, facts):
        r, s = self._check(facts)
        return s.model() if r == z3.sat else None

    def counterexample(self, assumptions, claim, defined=True):
        """None when `claim` holds under `assumptions`, else a model of its
        failure. With defined=False, the guards' definitions are left out,
        each guard any Boolean: a claim that holds so holds with them."""
        claim = z3.simplify(claim)
        if z3.is_true(claim):
            return None
        r, s = self._check(list(assumptions) + [z3.Not(claim)], defined)
        return s.model() if r == z3.sat else None

    def valid(self, assumptions, claim):
        return self.counterexample(assumptions, claim) is None


def never_executed(section):
    """A section that only tools read (unwind tables, notes, comments):
    it is left out of the image, so that code which read it would fail."""
    name = section.name
    return not section.code and (name in (".eh_frame", ".comment") or name.startswith(".note."))


def _ha(v):
    return z3.Extract(31, 16, v + 0x8000)


def _lo(v):
    return z3.Extract(15, 0, v)


def _hi(v):
    return z3.Extract(31, 16, v)


FIELD16 = {"R_PPC_ADDR16_HA": (_ha, False), "R_PPC_ADDR16_LO": (_lo, False),
           "R_PPC_ADDR16_HI": (_hi, False), "R_PPC_REL16_HA": (_ha, True),
           "R_PPC_REL16_LO": (_lo, True), "R_PPC_REL16_HI": (_hi, True)}
BRANCH24 = {"R_PPC_REL24", "R_PPC_LOCAL24PC", "R_PPC_PLTREL24"}


class Located:
    """An instruction where it lies: its section and offset, the decoded
    operation, the relocated 16-bit field (a term) and a relocated branch's
    target, ("code", section, offset) or ("external", name)."""

    def __init__(self, section, offset, insn, imm16=None, target=None):
        self.section, self.offset, self.insn = section, offset, insn
        self.imm16, self.target = imm16, target

    def __str__(self):
        where = f"{self.section}+{self.offset:#x}"
        extra = f" -> {self.target[1]}" if self.target and self.target[0] == "external" else ""
        return f"{where}: {self.insn}{extra}"


class Program:
    def __init__(self, path):
        try:
            self.elf = elfmod.load(path)
        except (elfmod.ElfError, OSError) as e:
            raise Refused(str(e))
        if self.elf.kind != "REL":
            raise Refused(f"{path}: not a relocatable object")
        self.path = path
        self.base = {}
        self.assumptions = []
        self.sections = {}
        self.ignored = []  # sections that no code executes or reads
        for s in self.elf.sections:
            if never_executed(s):
                self.ignored.append(s.name)
            elif s.alloc:
                self.sections[s.name] = s
                b = z3.BitVec(f"{s.name}@", 32)
                self.base[s.name] = b
                if s.align > 1:
                    self.assumptions.append(b & (s.align - 1) == 0)
                # A section lies wholly below the top of the address space.
                self.assumptions.append(z3.ULE(b, bv(0xFFFFFFFF - max(s.size, 1) + 1)))
        self.externals = {}
        self.code = {}
        self.data_words = {}
        for s in self.sections.values():
            if s.code:
                for off, insn in decode_words(elfmod.words(s)):
                    # A word the decoder does not know is kept, for refuse_unknown().
                    self.code[s.name, off] = insn if isinstance(insn, Unknown) else \
                        Located(s.name, off, insn)
        for r in self.elf.relocations:
            if r.section not in self.sections:
                continue
            self._apply(r)

    def symbol_address(self, sym):
        if sym.shndx == elfmod.SHN_UNDEF:
            if sym.name not in self.externals:
                self.externals[sym.name] = z3.BitVec(f"{sym.name}@", 32)
            return self.externals[sym.name]
        if sym.section not in self.base:
            raise Refused(f"symbol {sym.name} in a section that is not loaded")
        return self.base[sym.section] + sym.value

    def _apply(self, r):
        sec = self.sections[r.section]
        where = f"{r.type} at {r.section}+{r.offset:#x} against {r.symbol.name}"
        if sec.code:
            at = r.offset & ~3
            loc = self.code.get((r.section, at))
            if isinstance(loc, Unknown):
                raise Refused(f"{where}: on a word the decoder does not know ({loc})")
            if r.type in BRANCH24 and r.offset == at and loc.insn.name == "b" and not loc.insn.aa:
                sym = r.symbol
                if sym.shndx == elfmod.SHN_UNDEF:
                    loc.target = ("external", sym.name)
                else:
                    # PLTREL24's addend locates the GOT for a PLT stub, not the target.
                    addend = 0 if r.type == "R_PPC_PLTREL24" else r.addend
                    loc.target = ("code", sym.section, sym.value + addend)
                return
            if r.type in FIELD16 and r.offset == at + 2 and loc.insn.form == "D":
                fn, relative = FIELD16[r.type]
                value = self.symbol_address(r.symbol) + r.addend
                if relative:
                    value = value - (self.base[r.section] + r.offset)
                loc.imm16 = z3.simplify(fn(value))
                return
            raise Refused(f"{where}: a relocation the proof does not know on {loc.insn}")
        if r.type == "R_PPC_ADDR32" and r.offset % 4 == 0:
            self.data_words[r.section, r.offset] = self.symbol_address(r.symbol) + r.addend
            return
        raise Refused(f"{where}: a data relocation the proof does not know")

    def code_sections(self, start):
        """The code sections that a function at `start` can reach by its
        direct branches, its own first."""
        out, todo = [], [start[0]]
        while todo:
            name = todo.pop()
            if name in out:
                continue
            out.append(name)
            for (sec, _), loc in sorted(self.code.items()):
                if sec == name and isinstance(loc, Located) and loc.target and loc.target[0] == "code":
                    todo.append(loc.target[1])
        return out

    def refuse_unknown(self, start):
        """Refuses, before any run, a word of the function's code sections
        that the decoder does not know, reached or not."""
        for name in self.code_sections(start):
            for (sec, off), loc in sorted(self.code.items()):
                if sec == name and isinstance(loc, Unknown):
                    raise Refused(f"{sec}+{off:#x}: an instruction the decoder does not know: {loc}")

    def at(self, section, offset):
        loc = self.code.get((section, offset))
        if loc is None:
            raise Refused(f"execution reaches {section}+{offset:#x}, outside the object's code")
        if isinstance(loc, Unknown):
            raise Refused(f"{section}+{offset:#x}: an instruction the decoder does not know: {loc}")
        return loc

    def read(self, section, offset, size):
        """The bytes of an allocated section as a term: a relocated word, or
        the section's constant bytes."""
        s = self.sections[section]
        if offset < 0 or offset + size > s.size or s.type == elfmod.SHT_NOBITS:
            raise Refused(f"a read of {size} bytes at {section}+{offset:#x}, outside its contents")
        for (sec, off), term in self.data_words.items():
            if sec == section and off < offset + size and offset < off + 4:
                if (off, 4) != (offset, size):
                    raise Refused(f"a read of {size} bytes at {section}+{offset:#x} "
                                  "that splits a relocated word")
                return term
        return bv(int.from_bytes(s.data[offset:offset + size], "big"), 8 * size)

    def string(self, section, offset):
        """The NUL-terminated bytes at a section's offset (without the NUL)."""
        s = self.sections[section]
        if any(sec == section for sec, _ in self.data_words):
            raise Refused(f"a string in {section}, whose words are relocated")
        end = s.data.find(b"\0", offset)
        if offset < 0 or end < 0:
            raise Refused(f"no terminated string at {section}+{offset:#x}")
        return s.data[offset:end]

    def function(self, name):
        syms = [s for s in self.elf.symbols if s.name == name and s.type == "FUNC"
                and s.shndx != elfmod.SHN_UNDEF]
        if len(syms) != 1:
            raise Refused(f"{self.path}: {len(syms)} definitions of the function {name}")
        return syms[0]

    def direct_target(self, loc):
        """Where a b or bc goes when taken: a code location, or None for
        one out of the object (a relocated call)."""
        if loc.target:
            return loc.target[1:] if loc.target[0] == "code" else None
        if loc.insn.aa:
            raise Refused(f"{loc}: an absolute branch")
        return loc.section, loc.offset + loc.insn.disp

    def successors(self, loc):
        """Where control can go from an instruction, statically: code
        locations only (returns and indirect branches have none)."""
        i = loc.insn
        fall = (loc.section, loc.offset + 4)
        if not i.is_branch:
            return [fall]
        out = []
        if i.name in ("b", "bc"):
            to = self.direct_target(loc)
            if to is not None:
                out.append(to)
        if i.name != "b" and i.bo & 0x14 != 0x14:  # a conditional branch falls through
            out.append(fall)
        if i.lk:
            out.append(fall)
        return out

    def loop_heads(self, start):
        """The targets of back edges of a depth-first walk from `start`:
        every cycle of the control flow passes one."""
        heads, done, onstack = set(), set(), set()
        stack = [(start, iter(self.successors(self.at(*start))))]
        onstack.add(start)
        while stack:
            node, it = stack[-1]
            nxt = next(it, None)
            if nxt is None:
                stack.pop()
                onstack.discard(node)
                done.add(node)
                continue
            if nxt in onstack:
                heads.add(nxt)
            elif nxt not in done:
                onstack.add(nxt)
                stack.append((nxt, iter(self.successors(self.at(*nxt)))))
        return heads


class Path:
    """`frame` maps a stack byte, by its offset from the entry r1, to what
    it holds; `chain` holds, for each frame that the path pushed and has not
    popped, (the offset r1 moved to, the offset it moved from); `stored` is
    every stack offset that the path ever stored into."""

    def __init__(self, machine, cond, where, ghost=None, frame=None, chain=(), stored=()):
        self.m = machine
        self.cond = list(cond)
        self.where = where  # (section, offset)
        self.ghost = dict(ghost or {})
        self.frame = dict(frame or {})
        self.chain = tuple(chain)
        self.stored = frozenset(stored)
        self.low = min([0] + [c[0] for c in self.chain])  # the lowest r1, from the entry r1
        self.calls = []
        self.loads = 0
        self.steps = 0

    def fork(self, extra):
        p = Path(self.m.copy(), self.cond + [extra], self.where, self.ghost, self.frame,
                 self.chain, self.stored)
        p.calls, p.loads, p.steps, p.low = list(self.calls), self.loads, self.steps, self.low
        return p

    def stack_shape(self):
        """What two paths must share to merge, or a loop head's arrivals."""
        return tuple(sorted(self.frame)), self.chain, tuple(sorted(self.stored))

    def condition(self):
        return z3.And(*self.cond) if self.cond else z3.BoolVal(True)


def bytes_of(value, size):
    """The bytes of a value of `size` bytes, the most significant first,
    each an Extract of the value itself, which join_bytes() puts back."""
    value = z3.simplify(value)
    if size == 1:
        return [value]
    return [z3.Extract(8 * n + 7, 8 * n, value) for n in reversed(range(size))]


def join_bytes(bs):
    """The value of bytes, the most significant first: the term that they
    were taken from (bytes_of), where they are its consecutive bytes, or one
    If for bytes that a merge chose by one condition; else their Concat.
    z3.simplify() does not give the term back: it makes the low byte of
    x + 1 Extract(7, 0, x) + 1, so that a pointer spilled to the stack and
    reloaded at each step would grow by a term at each."""
    if len(bs) == 1:
        return bs[0]
    ifs = [b for b in bs if z3.is_app_of(b, z3.Z3_OP_ITE)]
    if ifs:
        c = ifs[0].arg(0)
        if all(not z3.is_app_of(b, z3.Z3_OP_ITE) or b.arg(0).eq(c) for b in bs):
            pick = lambda i: [b.arg(i) if z3.is_app_of(b, z3.Z3_OP_ITE) else b for b in bs]
            return _merge_term(c, join_bytes(pick(1)), join_bytes(pick(2)))
        return z3.Concat(*bs)
    if all(z3.is_app_of(b, z3.Z3_OP_EXTRACT) for b in bs):
        whole = bs[0].arg(0)
        bits = [b.params() for b in bs]
        if all(b.arg(0).eq(whole) for b in bs) and \
                all(bits[i][1] == bits[i + 1][0] + 1 for i in range(len(bs) - 1)):
            hi, lo = bits[0][0], bits[-1][1]
            return whole if (hi, lo) == (whole.size() - 1, 0) else z3.Extract(hi, lo, whole)
    return z3.Concat(*bs)


def _merge_term(c, a, b):
    return a if a.eq(b) else z3.If(c, a, b)


def merge(a, b):
    """One path for two that stand at the same place in the same situation:
    each value chosen by which path was taken."""
    # Only what tells the two apart selects between their values: the
    # conditions that they share since their last common fork stay as they are.
    n = 0
    while n < min(len(a.cond), len(b.cond)) and a.cond[n].eq(b.cond[n]):
        n += 1
    if n == len(a.cond) or n == len(b.cond):
        n = 0
    common = a.cond[:n]
    ca = z3.And(*a.cond[n:])
    cb = z3.And(*b.cond[n:])
    m = Machine.from_slots({name: _merge_term(ca, x, y)
                            for (name, x), (_, y) in zip(a.m.slots(), b.m.slots())})
    assert a.stack_shape() == b.stack_shape(), "paths merge only with the same stack"
    p = Path(m, common + [z3.Or(ca, cb)], a.where,
             {k: _merge_term(ca, v, b.ghost[k]) for k, v in a.ghost.items()},
             {k: _merge_term(ca, v, b.frame[k]) for k, v in a.frame.items()}, a.chain, a.stored)
    p.calls, p.loads, p.steps, p.low = a.calls, a.loads, max(a.steps, b.steps), min(a.low, b.low)
    return p


class Policy:
    """What a question makes of a run. `load` and `store` get the path and
    the access; `call` an external call; `stop` says whether a path that
    arrives somewhere ends there (returning True); `ret` a return to the
    caller; `merge_key` what must agree for two paths to merge (None: never)."""

    max_steps = 4000
    # Whether a fork checks that each side can happen. A question that
    # merges paths may leave it off: an impossible path then proves its
    # claims vacuously, and the question checks that a path is possible
    # before it reports a failure on it.
    prune_forks = True

    def load(self, path, loc, address, size):
        raise NotImplementedError

    def store(self, path, loc, address, size, value):
        raise NotImplementedError

    def aligned(self, path, address, size):
        """Whether an address is a multiple of size on the path (lmw, stmw)."""
        raise NotImplementedError

    def call(self, path, loc, name):
        raise Failed(f"{loc}: calls {name}")

    def stop(self, path):
        return False

    def ret(self, path, loc):
        raise NotImplementedError

    def stepped(self, path, loc, r1_before):
        """After each instruction, with r1 as it stood before it."""

    def wild_return(self, path, loc, target):
        """An indirect branch (bclr, bcctr) to an address that is neither
        the caller's nor code of the object: the routine leaves, but not by
        returning to its caller. It must raise (Refused, Failed, or
        Impossible for a path that cannot happen): the run cannot go on."""
        raise Refused(f"{loc}: an indirect branch to an address the proof cannot name")

    def runaway(self, path, loc):
        """A path that runs past max_steps."""
        raise Refused(f"a path runs past {self.max_steps} instructions without ending")

    def resolve_return(self, path, target):
        """Whether an indirect branch's target is the caller's return address."""
        return False

    def merge_key(self, path):
        return None

    def branch(self, solver, taken):
        """The facts that a fork on `taken` adds to its two sides' conditions."""
        return taken, z3.Not(taken)


class _Memory:
    def __init__(self, policy, path, loc):
        self.policy, self.path, self.loc = policy, path, loc

    def load(self, address, size):
        return self.policy.load(self.path, self.loc, z3.simplify(address), size)

    def store(self, address, size, value):
        self.policy.store(self.path, self.loc, z3.simplify(address), size, value)

    def aligned(self, address, size):
        return self.policy.aligned(self.path, z3.simplify(address), size)


def section_offset(program, solver, facts, term, fits):
    """The (section, offset) that `term` names under `facts`, or None: the
    offset from a section's base that is constant as the term stands (for
    the caller to judge), else the one that a model gives, that fits(section,
    offset) takes, and that every model keeps."""
    for name, base in program.base.items():
        d = z3.simplify(term - base)
        if z3.is_bv_value(d):
            return name, d.as_long()
    model = solver.model(facts)
    if model is None:
        return None
    for name, base in program.base.items():
        d = model.eval(term - base, model_completion=True).as_long()
        if fits(name, d) and solver.valid(facts, term - base == d):
            return name, d
    return None


def code_location(program, solver, path, target):
    """The (section, offset) of code that a target term names, or None."""
    where = section_offset(program, solver, path.cond + program.assumptions, target,
                           lambda name, d: (name, d) in program.code)
    return where if where in program.code else None


def explore(program, solver, policy, paths):
    """Runs the paths until each stops, returns or fails."""
    queue = []
    order = itertools.count()

    def push(p):
        heapq.heappush(queue, (p.loads, p.where, next(order), p))

    for p in paths:
        push(p)
    while queue:
        _, _, _, p = heapq.heappop(queue)
        key = policy.merge_key(p)
        if key is not None:
            kept = []
            while queue and queue[0][0] == p.loads and queue[0][1] == p.where:
                other = heapq.heappop(queue)[3]
                if policy.merge_key(other) == key:
                    p = merge(p, other)
                else:
                    kept.append(other)
            for o in kept:
                push(o)
        try:
            nexts = _step(program, solver, policy, p)
        except Impossible:
            continue
        for nxt in nexts:
            if nxt.steps > 0 and policy.stop(nxt):
                continue
            push(nxt)


def _step(program, solver, policy, p):
    loc = program.at(*p.where)
    p.steps += 1
    if p.steps > policy.max_steps:
        policy.runaway(p, loc)
    cia = program.base[loc.section] + loc.offset
    r1_before = p.m.gpr[1]
    try:
        flow = step(p.m, loc.insn, cia, _Memory(policy, p, loc), loc.imm16)
    except Unsupported as e:
        raise Refused(f"{loc}: {e}")
    policy.stepped(p, loc, r1_before)
    i = loc.insn
    fall = (loc.section, loc.offset + 4)
    if flow.taken is None:
        p.where = fall
        return [p]
    taken = z3.simplify(flow.taken)
    outs = []
    branches = []
    if z3.is_true(taken):
        branches = [(p, True)]
    elif z3.is_false(taken):
        branches = [(p, False)]
    else:
        yes, no = (p.fork(f) for f in policy.branch(solver, taken))
        for q, t in ((yes, True), (no, False)):
            if not policy.prune_forks or solver.sat(q.cond + program.assumptions):
                branches.append((q, t))
    for q, t in branches:
        if not t:
            q.where = fall
            outs.append(q)
            continue
        if i.name in ("b", "bc"):
            if loc.target and loc.target[0] == "external":
                if not i.lk:
                    raise Refused(f"{loc}: a tail branch out of the object")
                try:
                    policy.call(q, loc, loc.target[1])
                except Impossible:
                    continue
                q.where = fall
                outs.append(q)
                continue
            q.where = program.direct_target(loc)
            outs.append(q)
            continue
        target = z3.simplify(flow.target)
        if i.name == "bclr" and policy.resolve_return(q, target):
            try:
                policy.ret(q, loc)
            except Impossible:
                pass
            continue
        where = code_location(program, solver, q, target)
        if where is None:
            try:
                policy.wild_return(q, loc, target)
            except Impossible:
                continue
        q.where = where
        outs.append(q)
    return outs
