# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Claim cases: for each claim of the contract (contract.CLAIMS), the
delivered object with a few words changed so that that claim alone is
broken. A finder takes a Patch and the object's Shape and gives the patch
and what it plants, or None when its pattern is not in the object."""
from ppc import contract as C
from ppc import decode, run

from proof import code


def _resized(patch, shape, locs, delta):
    """The frame of locs `delta` bytes larger: its push, its pop and its
    accesses to the caller's frame moved with it."""
    pushes, pops = shape.pushes(locs), shape.pops(locs)
    if len(pushes) != 1 or len(pops) != 1:
        return None
    push, size = pushes[0], -pushes[0].insn.imm
    patch.set(push, decode.with_imm(push.insn.word, -(size + delta)))
    patch.set(pops[0], decode.with_imm(pops[0].insn.word, size + delta))
    for loc in locs:
        i = loc.insn
        if loc.offset > push.offset and loc.offset < pops[0].offset and i.access and i.ra == 1 \
                and not i.access.indexed and not i.access.update and i.imm >= size:
            patch.set(loc, decode.with_imm(i.word, i.imm + delta))
    return patch


def c_result(p, s):
    # The result taken back from a pointer held elsewhere, else from r3.
    loc = s.first(s.body, lambda i: i.name == "addi" and i.rt == 3 and i.ra not in (0, 3) and i.imm < 0) \
        or s.first(s.body, lambda i: i.name == "addi" and i.rt == i.ra == 3 and i.imm < 0)
    if loc:
        return p.set(loc, decode.with_imm(loc.insn.word, loc.insn.imm - 1)), \
            f"{loc} subtracts one more"


def c_address(p, s):
    loc = s.first(s.body, lambda i: i.name == "lbzu" and i.imm == 1)
    if loc:
        return p.set(loc, decode.with_imm(loc.insn.word, 2)), f"{loc} reads at offset 2"


def _zero_exit(s):
    """The search for 0's test of the first byte: a branch on a compare of
    a byte (not p) with 0 that leaves at 0 and otherwise loads the next byte."""
    for a, b, c in zip(s.body, s.body[1:], s.body[2:]):
        if a.insn.name in ("cmpi", "cmpli") and a.insn.imm == 0 and a.insn.ra != 3 \
                and b.insn.name in ("bc", "bclr") and b.insn.bi == 2 and b.insn.bo & 0x08 \
                and c.insn.name == "lbzu":
            return b, c
    # Else the test kept from a compare further up, in any field: clang's
    # entry tests the first byte once, for the empty string and for 0.
    for i, (b, c) in enumerate(zip(s.body, s.body[1:])):
        set_by = [a for a in s.body[:i] if a.insn.name in ("cmpi", "cmpli")
                  and a.insn.crf == b.insn.bi // 4]
        if b.insn.name in ("bc", "bclr") and b.insn.bi % 4 == 2 and b.insn.bo & 0x08 \
                and c.insn.name == "lbzu" and set_by and set_by[-1].insn.imm == 0 \
                and set_by[-1].insn.ra != 3:
            return b, c
    return None


def c_nonzero(p, s):
    found = _zero_exit(s)
    if found:
        return p.set(found[0], decode.NOP), f"the branch out at the terminator ({found[0]}) dropped"


def c_byte_load(p, s):
    loc = s.first(s.body, lambda i: i.name in ("lbz", "lbzu"))
    if loc:
        return p.set(loc, loc.insn.word + (6 << 26)), f"{loc} loads a halfword (lhz)"


def c_all_read(p, s):
    """The search for 0 returns null after a first byte that is not 0: the
    right result whenever it returns, without the bytes after the first."""
    found = _zero_exit(s)
    if not found:
        return None
    leave, load = found
    after = s.program.code[load.section, load.offset + 4]
    p.set(load, decode.encode_d(14, 3, 0, 0))
    p.set(after, decode.BLR if leave.insn.name == "bclr" else
          decode.branch(s.program.direct_target(leave)[1] - after.offset))
    return p, "the search for 0 returns null after the first byte when it is not 0"


def c_store(p, s):
    """The first byte load stores, and the null report keeps its first save
    into its frame 64 bytes higher, in the caller's frame (its reload too)."""
    load = s.first(s.body, lambda i: i.name in ("lbz", "lbzu"))
    pushes = s.pushes(s.report)
    if load is None or not pushes:
        return None
    save = s.first([l for l in s.report if l.offset > pushes[0].offset],
                   lambda i: i.name == "stw" and i.ra == 1)
    if save is None:
        return None
    p.set(load, load.insn.word + (4 << 26))  # stb, stbu
    v = save.insn
    for loc in s.report:
        if loc.insn.name in ("stw", "lwz") and (loc.insn.rt, loc.insn.ra, loc.insn.imm) == (v.rt, 1, v.imm):
            p.set(loc, decode.with_imm(loc.insn.word, v.imm + 64))
    return p, f"{load} stores; the null report keeps r{v.rt} 64 bytes higher"


def c_stack_read(p, s):
    loc = s.first(s.framed(), lambda i: i.name == "lwz" and i.ra == 1)
    if loc:
        return p.set(loc, decode.with_imm(loc.insn.word, loc.insn.imm + 4)), \
            f"{loc} reads 4 bytes higher, where nothing stored"


def c_termination(p, s):
    """The first backward conditional branch right after the compare that it
    reads goes back to that compare: a loop that loads nothing, endless once
    entered, and changes nothing else."""
    for c, b in zip(s.body, s.body[1:]):
        if b.insn.name == "bc" and not b.insn.bo & 0x10 and b.insn.disp < 0 \
                and c.insn.name in ("cmp", "cmpl", "cmpi", "cmpli") and c.insn.crf == b.insn.bi // 4:
            return p.set(b, decode.with_disp(b.insn.word, -4)), f"{b} goes back to its compare ({c.insn})"


def c_return(p, s):
    """Each mtlr takes r4, and a blr with no mtlr before it since the last
    branch becomes a bctr: every return goes elsewhere than the caller's LR."""
    for sec in sorted({loc.section for loc in code.insns(s.program)}):
        seen_mtlr = False
        for loc in code.insns(s.program, {sec}):
            if loc.insn.word & ~(31 << 21) == decode.MTLR:
                p.set(loc, decode.MTLR | (4 << 21))
                seen_mtlr = True
            elif loc.insn.word == decode.BLR and not seen_mtlr:
                p.set(loc, decode.BCTR)
            elif loc.insn.name in ("b", "bc", "bclr", "bcctr"):
                seen_mtlr = False
    return (p, "every return to r4 or CTR") if p.words else None


def c_back_chain(p, s):
    pushes = s.pushes(s.framed())
    if pushes:
        i = pushes[0].insn
        return p.set(pushes[0], decode.encode_d(14, 1, 1, i.imm)), \
            f"{pushes[0]} moves r1 without storing the back chain"


def c_chain_at_call(p, s):
    """The null report's frame pushed in two, its top 4 bytes a frame of
    their own: at the call, the callee's LR save word is the back chain
    word of the frame above, which the callee overwrites."""
    pushes = s.pushes(s.report)
    if not pushes or not code.plain(pushes[0]) or -pushes[0].insn.imm <= 8:
        return None
    size = -pushes[0].insn.imm
    p.detour(pushes[0], lambda back: [decode.encode_d(37, 1, 1, 4 - size), decode.encode_d(37, 1, 1, -4), back(2)])
    return p, f"the null report's {size}-byte frame pushed as a frame of 4 bytes below one of {size - 4}"


def _lr_save(s):
    """The first save of LR into the caller's LR save word on the null path
    (the body's, else the null report's) and its reload, or None."""
    for locs in (s.body, s.report):
        mflr = s.first(locs, lambda i: i.name == "mfspr" and i.spr == decode.SPR_LR)
        if mflr is None:
            continue
        r = mflr.insn.rt
        save = s.first([l for l in locs if l.offset > mflr.offset],
                       lambda i: i.name == "stw" and i.rt == r and i.ra == 1)
        reload = save and s.first([l for l in locs if l.offset > save.offset],
                                  lambda i: i.name == "lwz" and i.rt == r and i.ra == 1)
        return (save, reload) if reload else None
    return None


def c_lr_save(delta):
    """The first save of LR into the caller's LR save word, and its reload,
    `delta` bytes off: onto the caller's back chain word, or the word above
    the LR save word."""
    def find(p, s):
        found = _lr_save(s)
        if found is None:
            return None
        save, reload = found
        for loc in (save, reload):
            p.set(loc, decode.with_imm(loc.insn.word, loc.insn.imm + delta))
        return p, f"LR saved {delta:+d} bytes off the caller's LR save word ({save}), and reloaded from there"
    return find


def c_lr_save_store(p, s):
    """r3 (p, or the line) stored into the caller's LR save word just before
    LR is saved there: the word holds the entry LR again by the call, but a
    backtrace in between reads r3 as the routine's return address."""
    found = _lr_save(s)
    if found and code.plain(found[0]):
        save = found[0]
        return p.before(save, [(save.insn.word & ~(31 << 21)) | (3 << 21)]), \
            f"r3 stored where LR is saved ({save}) just before LR"


def c_lr_unsaved(p, s):
    """LR's save into the caller's LR save word dropped: at the call, a
    backtrace reads whatever the caller's last callee left there."""
    found = _lr_save(s)
    if found:
        return p.set(found[0], decode.NOP), f"LR's save ({found[0]}) dropped"


def c_store_below_r1(p, s):
    """After the call, the null report stores r31 at -4(r1), below r1 but in
    reach of its frame."""
    after = s.call and s.program.code.get((s.call.section, s.call.offset + 4))
    if isinstance(after, run.Located) and code.plain(after):
        return p.before(after, [decode.encode_d(36, 31, 1, -4)]), \
            "the null report stores r31 at -4(r1) after the call"


def c_r1_above(p, s):
    pops = s.pops(s.framed())
    if pops:
        return p.set(pops[0], decode.with_imm(pops[0].insn.word, 2 * pops[0].insn.imm)), \
            f"{pops[0]} pops twice its frame"


def c_constant_stack(p, s):
    if _resized(p, s, s.framed(), 8192):
        return p, "the frame 8192 bytes larger, beyond the deepest that the proof takes"


def c_kept_gpr(reg):
    def find(p, s):
        if s.check:
            return p.set(s.check, decode.mr_dot(reg, 3)), f"the null check ({s.check.insn}) also copies p into r{reg}"
    return find


def c_scratch(reg):
    """`reg` used as scratch at the entry, and restored at once from r0
    (free there in both compilers' code): its value at the return is right."""
    def find(p, s):
        return p.before(s.entry, [decode.mr(0, reg), decode.encode_d(14, reg, 0, 0), decode.mr(reg, 0)]), \
            f"r{reg} set to 0 at the entry and restored from r0"
    return find


def c_kept_r1(p, s):
    """LR saved into the caller's LR save word, from r0 (free there in both
    compilers' code), as a frame's owner saves it, so that the backtrace
    from a call holds, and a 16-byte frame pushed."""
    return p.before(s.entry, [decode.spr(339, 0, decode.SPR_LR), decode.encode_d(36, 0, 1, 4),
                              decode.encode_d(37, 1, 1, -16)]), \
        "LR saved at 4(r1) and a 16-byte frame pushed at the entry, never popped"


def c_kept_cr(field):
    def find(p, s):
        if s.check and s.branch:
            p.set(s.check, s.check.insn.word | (field << 23))
            p.set(s.branch, (s.branch.insn.word & ~(31 << 16)) | ((4 * field + 2) << 16))
            return p, f"the null check compares into CR{field}, and its branch reads CR{field}"
    return find


def c_argument(reg):
    """The argument's pointer to another argument's string: a load from the
    GOT reads another argument's word; a relocated addi loses its high half."""
    def find(p, s):
        if s.call is None:
            return None
        before = [loc for loc in s.report if loc.offset < s.call.offset]
        for loc in reversed(before):
            i = loc.insn
            if reg not in i.writes_gpr():
                continue
            if i.access and i.access.kind == "load" and loc.imm16 is None:
                other = next((o.insn for o in before if o.insn.name == i.name and o.insn.ra == i.ra
                              and o.insn.imm != i.imm and o.insn.rt in (3, 4, 5, 6)), None)
                if other:
                    return p.set(loc, decode.with_imm(i.word, other.imm)), f"r{reg} loaded from r{other.rt}'s word"
            elif i.name == "addi" and loc.imm16 is not None:
                return p.set(loc, decode.encode_d(14, i.rt, 0, 0)), f"r{reg}'s high half dropped"
            return None
    return find


def _line_setter(s):
    """The li that sets the line: into r7 in the null report before its
    call, or into r3 in the body, where the body branches to the report
    with the line as its argument."""
    ahead = [l for l in s.report if s.call and l.offset < s.call.offset]
    loc = next((l for l in reversed(ahead)
                if l.insn.name == "addi" and l.insn.ra == 0 and l.insn.rt == 7), None)
    return loc or s.first(s.body, lambda i: i.name == "addi" and i.ra == 0 and i.rt == 3
                          and i.imm != 0)


def c_line(p, s):
    loc = _line_setter(s)
    if loc and loc.imm16 is None:
        return p.set(loc, decode.with_imm(loc.insn.word, loc.insn.imm + 1)), f"{loc} loads one more"


def c_cr6(p, s):
    loc = s.first(s.report, lambda i: i.name == "crxor" and i.rt == i.ra == i.rb == 6)
    if loc:
        return p.set(loc, decode.NOP), "the crclr 6 before the call dropped"


def c_aligned(p, s):
    if _resized(p, s, s.report, 8):
        return p, "the null report's frame 8 bytes larger: r1 8 bytes off alignment at the call"


def c_p_read(p, s):
    """The null path loads the byte at p into r0, which it sets next: where
    the body passes the line in r3, before that; else first in the report."""
    line = _line_setter(s)
    if line and s.call and line.section != s.call.section:
        return p.before(line, [decode.encode_d(34, 0, 3, 0)]), \
            f"the null path loads the byte at p (lbz r0,0(r3)) before {line}"
    if s.report:
        return p.before(s.report[0], [decode.encode_d(34, 0, 3, 0)]), \
            "the null report loads the byte at p (lbz r0,0(r3)) first"


def c_other_read(p, s):
    """The null report first loads the word at address 64 into r0, which
    it sets next: memory that is neither its data nor its frame, nor p."""
    if s.report:
        return p.before(s.report[0], [decode.encode_d(32, 0, 0, 64)]), \
            "the null report loads the word at address 64 (lwz r0,64(0)) first"


def c_one_call(p, s):
    null = s.first(s.body, lambda i: i.name == "addi" and i.rt == 3 and i.ra == 0 and i.imm == 0)
    if s.branch and null:
        return p.set(s.branch, decode.with_disp(s.branch.insn.word, null.offset - s.branch.offset)), \
            f"the branch to the null report ({s.branch}) goes to the body's null result"


def _null_result(s):
    """The li r3,0 after the first call, or None."""
    for call in (l for l in code.insns(s.program) if l.insn.name == "b" and l.insn.lk):
        loc = s.first([l for l in code.insns(s.program, {call.section}) if l.offset > call.offset],
                      lambda i: i.name == "addi" and i.rt == 3 and i.ra == 0 and i.imm == 0)
        if loc and loc.imm16 is None:
            return loc
    return None


def c_null_result(p, s):
    loc = _null_result(s)
    if loc:
        return p.set(loc, decode.with_imm(loc.insn.word, 1)), f"the null result after the call ({loc}) is 1"


def c_volatile(what):
    """The null report relies on `what` keeping its value across the call
    of kern_assert: what is not an argument is set just before the call;
    just after it, r12 becomes 0 if `what` kept its value, and the null
    result is r12 (r11 and r12 are free there in both compilers' code)."""
    def find(p, s):
        loc = _null_result(s)
        before = s.call and s.program.code.get((s.call.section, s.call.offset - 4))
        after = s.call and s.program.code.get((s.call.section, s.call.offset + 4))
        if not (loc and all(isinstance(x, run.Located) and code.plain(x) for x in (before, after))):
            return None
        ahead = [l for l in s.report if l.offset < s.call.offset]
        setter = _line_setter(s)
        if setter is None:
            return None
        line = setter.insn.imm
        setup = []
        if what[0] == "r":
            r = int(what[1:])
            if r in (3, 4, 5, 6, 7):
                # An argument: its setting again, into r11, is what it held.
                writer = next((l for l in reversed(ahead) if r in l.insn.writes_gpr()), None)
                if r == 7:  # the line, a constant wherever it is set
                    use = [decode.encode_d(14, 11, 0, line), decode.subf(12, 11, r)]
                elif not code.plain(writer) or writer.insn.rt != r or 1 in writer.insn.reads_gpr():
                    return None
                else:
                    use = [(writer.insn.word & ~(31 << 21)) | (11 << 21), decode.subf(12, 11, r)]
            else:
                setup, use = [decode.encode_d(14, r, 0, 0)], [decode.mr(12, r)]
        elif what.startswith("CR"):
            bit = 4 * int(what[2:])
            setup, use = [decode.crclr(bit)], [decode.MFCR_R12, decode.rlwinm(12, 12, bit + 1, 31, 31)]
        elif what.startswith("XER"):
            setup = [decode.spr(467, 7, decode.SPR_XER)]  # XER from the line: SO, OV, CA clear
            field = {"XER.SO": [decode.rlwinm(12, 12, 1, 31, 31)], "XER.OV": [decode.rlwinm(12, 12, 2, 31, 31)],
                     "XER.CA": [decode.rlwinm(12, 12, 3, 31, 31)],
                     "XER.count": [decode.clrlwi(12, 12, 25), decode.encode_d(14, 12, 12, -(line & 0x7F))]}[what]
            use = [decode.spr(339, 12, decode.SPR_XER)] + field
        elif what == "CTR":
            setup = [decode.spr(467, 7, decode.SPR_CTR)]
            use = [decode.spr(339, 12, decode.SPR_CTR), decode.encode_d(14, 12, 12, -line)]
        else:
            use = None
        if setup:
            p.before(before, setup)
        if use is None:
            # LR as the call left it, the address after the call: against
            # the address that a bcl in the island gives.
            start = p.island_start(s.call.section)
            use = [decode.spr(339, 12, decode.SPR_LR), decode.BCL_NEXT, decode.spr(339, 11, decode.SPR_LR), decode.subf(12, 12, 11),
                   decode.encode_d(14, 12, 12, -(start + 8 - (s.call.offset + 4)))]
        p.before(after, use)
        p.set(loc, decode.mr(3, 12))
        return p, f"the null result is 0 only if {what} keeps its value across the call"
    return find


class Cases:
    """One test's claim cases, each run through every method of `methods`:
    label -> (the claims that its failure may name, as contract.Claims or
    keys, a key standing for any claim of its row; its finder). A test of
    one case labels it None."""

    def __init__(self, cases, methods):
        self.cases, self.methods = cases, methods


def one(claim, find, methods=None):
    """A test of one case, run through the methods that make its claim
    unless `methods` names fewer."""
    return Cases({None: ((claim,), find)}, methods or C.CLAIMS[claim].methods)


# Neither compiler's body keeps a frame, so that the frame's claims are the
# null report's; and the cases that move the LR save word's store or add
# one are the null report's too.
FRAME = C.NULL
# The registers that the ABI has a routine keep, written here rather than
# taken from the contract, so that a register dropped from the contract's
# list still has its case.
ABI_KEPT_GPR = [1, 2] + list(range(13, 32))
ABI_KEPT_CR_FIELDS = [2, 3, 4]
# Of them, those that no instruction may change (the thread pointer, the
# small-data anchor): a case that changes one fails at that instruction,
# before any return, and so does one that restores it.
ABI_RESERVED_GPR = [2, 13]
KEPT = {f"r{r}": ((C.claim("reserved" if r in ABI_RESERVED_GPR else "kept_gpr", r=r),),
                  c_kept_gpr(r) if r != 1 else c_kept_r1) for r in ABI_KEPT_GPR}
RESERVED = {f"r{r}": ((C.claim("reserved", r=r),), c_scratch(r)) for r in ABI_RESERVED_GPR}
for _f in ABI_KEPT_CR_FIELDS:
    # A field's claim is its bits': a compare into it changes one or more.
    KEPT[f"CR{_f}"] = (tuple(C.claim("kept_cr", b=b) for b in range(4 * _f, 4 * _f + 4)), c_kept_cr(_f))
# What the callee may change, each relied upon by a case of its own: the
# ABI's volatile registers and fields, here rather than from the contract.
ABI_VOLATILE = [f"r{r}" for r in [0] + list(range(3, 13))] + [f"CR{f}" for f in (0, 1, 5, 6, 7)] + \
    ["XER.SO", "XER.OV", "XER.CA", "XER.count", "CTR", "LR"]
VOLATILE = {name: (("null_result",), c_volatile(name)) for name in ABI_VOLATILE}

# The claim cases by test name (proof.claims.NAME.METHOD in CTest, which
# reads the names and methods from here: tests/proof cases).
CASES = {
    "result": one("result", c_result),
    "address": one("address", c_address),
    "nonzero": one("nonzero", c_nonzero),
    "byte_load": one("byte_load", c_byte_load),
    "all_read": one("all_read", c_all_read),
    "termination": one("termination", c_termination),
    "store": one("store", c_store),
    "return": one("return", c_return),
    "kept_registers": Cases(KEPT, C.RUNS),
    "reserved_registers": Cases(RESERVED, C.RUNS),
    "stack_read": one("stack_read", c_stack_read, FRAME),
    "back_chain": one("back_chain", c_back_chain, FRAME),
    "r1_above_entry": one("r1_above_entry", c_r1_above, FRAME),
    "constant_stack": one("constant_stack", c_constant_stack, FRAME),
    "format": one("format", c_argument(3)),
    "qualifier": one("qualifier", c_argument(4)),
    "condition": one("condition", c_argument(5)),
    "file": one("file", c_argument(6)),
    "line": one("line", c_line),
    "cr6_clear": one("cr6_clear", c_cr6),
    "r1_aligned": one("r1_aligned", c_aligned),
    "back_chain_at_call": one("back_chain_at_call", c_chain_at_call),
    "p_never_read": one("p_never_read", c_p_read),
    "own_data_only": one("own_data_only", c_other_read),
    "one_call": one("one_call", c_one_call),
    "null_result": one("null_result", c_null_result),
    "lr_save_low": one("store", c_lr_save(-4), FRAME),
    "lr_save_high": one("store", c_lr_save(4), FRAME),
    "store_below_r1": one("store", c_store_below_r1, FRAME),
    "volatile_registers": Cases(VOLATILE, C.NULL),
    "lr_save_store": one("lr_save_store", c_lr_save_store, FRAME),
    "return_addresses": one("return_addresses", c_lr_unsaved),
}
# The bounded proof on claim cases: these lengths, where each shows.
LENGTHS = "0-3"


def names_only(text, claims):
    """The failure's text names claims (contract.named_in), each one of
    `claims`."""
    named = C.named_in(text)
    return bool(named) and all(any(isinstance(n, C.Claim) and (n == c if isinstance(c, C.Claim) else n.key == c)
                                   for c in claims) for n in named)
