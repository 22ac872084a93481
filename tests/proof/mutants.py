# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Mutants: the object with a few instruction words changed, found by their
pattern, each of which a proof must fail with a violated claim (the one in
REFUSED must be refused by every method). A finder takes the program and
the command's arguments and gives (the instruction, its new word, what it
plants) or (a Patch, what it plants), or None when its pattern is not in
the object."""
from ppc import contract as C
from ppc import decode, run

from proof import cases
from proof import code
from proof.code import Shape
from proof.patch import Patch


def m_compare_register(program, args):
    for loc in code.insns(program):
        i = loc.insn
        if i.name == "cmpl" and i.ra != i.rb:
            other = next(r for r in range(3, 32) if r not in (i.ra, i.rb))
            word = (i.word & ~(31 << 11)) | (other << 11)
            return loc, word, f"the first cmplw between two GPRs compares with r{other}"


def _first_backward_branch(program):
    """The first conditional branch that goes back, or None."""
    return next((loc for loc in code.insns(program)
                 if loc.insn.name == "bc" and not loc.insn.bo & 0x10 and loc.insn.disp < 0), None)


def m_inverted_branch(program, args):
    loc = _first_backward_branch(program)
    if loc:
        return loc, loc.insn.word ^ (0x08 << 21), "the first backward conditional branch inverted"


def m_result_unset(program, args):
    section = code.main_section(program, args)
    for loc in code.insns(program, {section}):
        i = loc.insn
        computed = not i.access and not (i.name == "addi" and i.ra == 0)
        if computed and 3 in i.writes_gpr() and 3 not in i.reads_gpr():
            return loc, decode.NOP, f"the first computation of r3 ({i}) dropped"


def m_loop_without_load(program, args):
    loc = _first_backward_branch(program)
    if loc:
        return loc, loc.insn.word & ~0xFFFC, "the first backward conditional branch made a loop on itself"


def m_stack_grows(program, args):
    """A frame pushed, with its back chain, at each pass of the first loop,
    and r1 set back from a spare register at every return: the stack grows
    with the string, and only the proof for every length can see it."""
    loc = _first_backward_branch(program)
    head = loc and program.code.get((loc.section, loc.offset + loc.insn.disp))
    section = code.main_section(program, args)
    insns = list(code.insns(program, {section}))
    spare = 12
    if not (isinstance(head, run.Located) and code.plain(head)) or \
            any(spare in i.insn.reads_gpr() | i.insn.writes_gpr() for i in insns):
        return None
    first = program.code[section, code.routine(program, args.prefix).value]
    if not code.plain(first):
        return None
    patch = Patch(program)
    patch.detour(first, lambda back: [first.insn.word, decode.mr(spare, 1), back(2)])
    patch.detour(head, lambda back: [head.insn.word, decode.encode_d(37, 1, 1, -16), back(2)])
    for ret in insns:
        i = ret.insn
        if i.name == "bclr" and not i.lk:
            disp = patch.island_start(section) - ret.offset
            word = decode.branch(disp) if i.bo & 0x14 == 0x14 else \
                (16 << 26) | (i.bo << 21) | (i.bi << 16) | (disp & 0xFFFC)
            patch.set(ret, word)
            patch.islands.setdefault(section, []).extend([decode.mr(1, spare), decode.BLR])
    return patch, f"stwu r1,-16(r1) at each pass of the loop at {head}, r1 kept in r{spare} for the returns"


def m_unknown_instruction(program, args):
    sym = code.routine(program, args.prefix)
    loc = program.code[sym.section, sym.value]
    return loc, decode.FMR, "the first instruction made a floating-point move, which the decoder does not know"


def m_mfxer_result(program, args):
    """The null result taken from XER's byte count, which is 0 only if the
    caller's XER says so."""
    for loc in code.insns(program, {code.main_section(program, args)}):
        i = loc.insn
        if i.name == "addi" and i.rt == 3 and i.ra == 0 and i.imm == 0 and loc.imm16 is None:
            patch = Patch(program)
            patch.detour(loc, lambda back: [decode.mfxer(3), decode.clrlwi(3, 3, 25), back(2)])
            return patch, f"li r3,0 ({loc}) becomes mfxer r3; clrlwi r3,r3,25"


def _first_string_load(program, args):
    for loc in code.insns(program, {code.main_section(program, args)}):
        i = loc.insn
        if i.name == "lbz" and i.ra == 3 and i.imm == 0:
            return loc


def _xer_gated(program, args, access, what):
    loc = _first_string_load(program, args)
    if loc is None:
        return None
    patch = Patch(program)
    patch.detour(loc, lambda back: [loc.insn.word, decode.mfxer(0), decode.clrlwi(0, 0, 25), decode.cmpwi(5, 0, 0),
                                    decode.beq(5, back(4)), access, back(6)])
    return patch, f"after the first byte's load ({loc}), {what} when XER's byte count is not 0"


def m_xer_gated_read(program, args):
    return _xer_gated(program, args, decode.encode_d(34, 0, 3, 1), "a load of p[1], past a terminator at p[0],")


def m_xer_gated_store(program, args):
    return _xer_gated(program, args, decode.encode_d(38, 0, 3, 0), "a store over p[0]")


def _last_push(program, call):
    """The last stwu r1,-F(r1) before the call, in its section."""
    pushes = [loc for loc in code.insns(program, {call.section})
              if loc.offset < call.offset and loc.insn.name == "stwu" and loc.insn.rt == 1 and loc.insn.ra == 1]
    return pushes[-1] if pushes else None


def _around_call(program, args):
    call = code.assert_call(program, args.prefix)
    if call is None:
        return None
    before = program.code.get((call.section, call.offset - 4))
    after = program.code.get((call.section, call.offset + 4))
    if not (isinstance(before, run.Located) and code.plain(before) and isinstance(after, run.Located)
            and code.plain(after)):
        return None
    return call, before, after


def m_missing_back_chain(program, args):
    call = code.assert_call(program, args.prefix)
    push = call and _last_push(program, call)
    if push:
        return (push, decode.encode_d(14, 1, 1, push.insn.imm),
                f"the frame before the call pushed by addi r1,r1,{push.insn.imm}, with no back chain")


def m_back_chain_overwritten(program, args):
    """A register saved over the back chain, at 0(r1), and restored from
    there: only the back chain at the call is wrong."""
    call = code.assert_call(program, args.prefix)
    push = call and _last_push(program, call)
    if not push:
        return None
    insns = list(code.insns(program, {call.section}))
    for save in insns:
        i = save.insn
        if push.offset < save.offset < call.offset and i.name == "stw" and i.ra == 1 and i.imm > 0:
            restore = next((loc for loc in insns if loc.offset > call.offset and loc.insn.name == "lwz"
                            and loc.insn.ra == 1 and loc.insn.imm == i.imm and loc.insn.rt == i.rt), None)
            if restore:
                patch = Patch(program)
                patch.set(save, decode.with_imm(i.word, 0))
                patch.set(restore, decode.with_imm(restore.insn.word, 0))
                return patch, f"r{i.rt} saved at 0(r1), over the back chain, and restored from there"
    # The only save is before the push (LR, into the caller's LR save
    # word): the register, unchanged since, is saved over the back chain
    # again just before the call, and restored from there.
    found = _around_call(program, args)
    restore = found and next((loc for loc in insns if loc.offset > call.offset and loc.insn.name == "lwz"
                              and loc.insn.ra == 1), None)
    if not restore:
        return None
    r = restore.insn.rt
    save = next((loc for loc in insns if loc.offset < push.offset and loc.insn.name == "stw"
                 and loc.insn.ra == 1 and loc.insn.rt == r), None)
    if save is None or any(r in loc.insn.writes_gpr() for loc in insns if save.offset < loc.offset < call.offset):
        return None
    before = found[1]
    patch = Patch(program)
    patch.detour(before, lambda back: [before.insn.word, decode.encode_d(36, r, 1, 0), back(2)])
    patch.set(restore, decode.with_imm(restore.insn.word, 0))
    return patch, f"r{r} saved again at 0(r1), over the back chain, before the call, and restored from there"


def m_call_r1_above_entry(program, args):
    found = _around_call(program, args)
    if found:
        call, before, after = found
        patch = Patch(program)
        patch.detour(before, lambda back: [before.insn.word, decode.encode_d(14, 1, 1, 64), back(2)])
        patch.detour(after, lambda back: [decode.encode_d(14, 1, 1, -64), after.insn.word, back(2)])
        return patch, f"r1 raised by 64 across the call of {args.prefix + C.CALLEE}, above the entry r1"


def m_stale_save_slot(program, args):
    """The frame popped before the call and pushed again after it: the
    saved registers, and LR moved to a slot of the frame, are read back
    from below the r1 that the callee had."""
    found = _around_call(program, args)
    push = found and _last_push(program, found[0])
    if not push:
        return None
    call, before, after = found
    size = -push.insn.imm
    patch = Patch(program)
    patch.detour(before, lambda back: [before.insn.word, decode.encode_d(32, 0, 1, size + 4),
                                       decode.encode_d(36, 0, 1, size - 4),
                                       decode.encode_d(14, 1, 1, size), back(4)])
    patch.detour(after, lambda back: [decode.encode_d(37, 1, 1, -size), decode.encode_d(32, 0, 1, size - 4),
                                      decode.encode_d(36, 0, 1, size + 4), after.insn.word, back(4)])
    return patch, f"the {size}-byte frame popped before the call and pushed again after it"


def m_load_below_r1(program, args):
    """The frame popped before the registers saved in it are restored:
    they are read from below r1."""
    call = code.assert_call(program, args.prefix)
    if call is None:
        return None
    insns = [loc for loc in code.insns(program, {call.section}) if loc.offset > call.offset]
    pop = next((loc for loc in insns if loc.insn.name == "addi" and loc.insn.rt == loc.insn.ra == 1
                and loc.insn.imm > 0), None)
    if pop is None:
        return None
    run_before = []
    for loc in reversed([loc for loc in insns if loc.offset < pop.offset]):
        if not code.plain(loc) or 1 in loc.insn.writes_gpr():
            break
        run_before.insert(0, loc)
    size = pop.insn.imm
    restores = [loc for loc in run_before if loc.insn.access and loc.insn.ra == 1
                and loc.insn.access.kind == "load" and not loc.insn.access.indexed]
    if not restores:
        return None
    patch = Patch(program)
    disp = {loc.offset: loc.insn.imm for loc in restores}
    what = ""
    if all(d >= size for d in disp.values()):
        # Nothing is restored from the frame itself (only LR, from the
        # caller's LR save word): LR is saved in the frame instead.
        load = restores[0]
        section = list(code.insns(program, {call.section}))
        saves = [loc for loc in section if loc.offset < call.offset
                 and loc.insn.name == "stw" and loc.insn.ra == 1 and loc.insn.imm == load.insn.imm]
        r = load.insn.rt
        early = [loc for loc in section if loc.offset < call.offset and loc.insn.name == "stw"
                 and loc.insn.ra == 1 and loc.insn.rt == r]
        found = _around_call(program, args)
        if saves:
            patch.set(saves[-1], decode.with_imm(saves[-1].insn.word, size - 8))
        elif early and found and not any(r in loc.insn.writes_gpr() for loc in section
                                         if early[-1].offset < loc.offset < call.offset):
            # Saved before the frame is pushed: saved in the frame again,
            # from the same register, just before the call.
            before = found[1]
            patch.detour(before, lambda back: [before.insn.word, decode.encode_d(36, r, 1, size - 8), back(2)])
        else:
            return None
        disp[load.offset] = size - 8
        what = f", LR saved at {size - 8}(r1) in the frame instead of {load.insn.imm}(r1)"
    patch.set((pop.section, run_before[0].offset), pop.insn.word)
    for loc in run_before:
        i = loc.insn
        moved = decode.with_imm(i.word, disp[loc.offset] - size) if loc.offset in disp else i.word
        patch.set((loc.section, loc.offset + 4), moved)
    return patch, f"addi r1,r1,{size} ({pop}) moved before the restores that precede it" + what


# The mutants that the proof must refuse, by name, rather than fail.
REFUSED = {"unknown_instruction"}


def _from_case(find):
    """A claim case's finder as a mutant's: the same words changed."""
    return lambda program, args: find(Patch(program), Shape(program, args.prefix))


# The mutants by name; four are claim cases' finders.
MUTANTS = {
    "load_offset": _from_case(cases.c_address), "compare_register": m_compare_register,
    "inverted_branch": m_inverted_branch, "result_unset": m_result_unset,
    "cr6_clear_dropped": _from_case(cases.c_cr6), "line_number": _from_case(cases.c_line),
    "format_pointer": _from_case(cases.c_argument(3)),
    "loop_without_load": m_loop_without_load, "unknown_instruction": m_unknown_instruction,
    "mfxer_result": m_mfxer_result, "xer_gated_read": m_xer_gated_read,
    "xer_gated_store": m_xer_gated_store, "missing_back_chain": m_missing_back_chain,
    "call_r1_above_entry": m_call_r1_above_entry, "back_chain_overwritten": m_back_chain_overwritten, "stale_save_slot": m_stale_save_slot,
    "load_below_r1": m_load_below_r1, "stack_grows": m_stack_grows,
}
