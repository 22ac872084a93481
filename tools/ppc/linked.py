# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Beside layer 4: the proof's picture of an object checked against what
the target's own linker makes of it.

check(program, ld, prefix) links the object as its users do, and compares
what ld made with the proof's picture, word for word. In each link that it
compares, it finds, from ld's map, where ld put each section that the proof
loads, evaluates the proof's picture there (run.Program: each section's
bytes, each relocated field, branch target and data word as the proof took
it, with the bases at ld's addresses and each external where the link puts
it), and compares it with ld's output, word for word. It compares as well
each symbol that the object defines, of any binding, with the global of the
same name in ld's output, so that the function that the proof takes by its
name is the one that ld exports by it. The links:

- ld's static link: the text at LINK_TEXT, whose low half is past 0x8000,
  so that @ha fields carry, and each undefined symbol at a stub address of
  its own (EXTERNAL);
- the shared library, after 64 KiB of foreign code (BULK), so that the
  object's cold code, which ld puts first, is out of a conditional
  branch's reach: for the library form (a prefix) through the compiler
  driver, with the C library's start files and -z text, so that no
  relocation may be left in its text; for the kernel's form by ld alone;
  for an object of inline PLT calls of the absolute form, which ld puts
  into no shared library, a dynamically linked executable by ld alone
  instead (second_link), against a library that defines each undefined
  name at its stub address;
- for the library form, a program against the shared library, which must
  link; and for each form a program that lacks PREFIX kern_assert,
  against the shared library (the library form) or freestanding
  (-ffreestanding -nostdlib -static, the kernel's form; static or
  freestanding beside the dynamic executable), whose link must
  fail naming that reference alone: a weak reference, or another name
  that no program defines, surfaces;
- the program, through the driver: statically with the C library (the
  library form), freestanding (the kernel's form), with PREFIX kern_assert
  of its own; a section of 2 bytes of another object right before the
  object's code, and the object's cold code at FAR_COLD, more than 32 MiB
  from its hot code, so that ld stubs each branch between them. Each
  external is where this link defines it, and must be defined.

Each link is made with --fatal-warnings and must print nothing: a warning
(an unwind table that ld cannot read, an executable stack, attributes that
differ from the C library's, a .gnu.warning) refuses the object. The
driver's links load its linker plugin as a user's link does: an object
whose intermediate code (.gnu.lto_) the plugin links in place of its own
code is refused, since ld places none of the code that the proof read.
Code must be at a word's address in every link, and a section that the
proof takes as read-only must be in a read-only output section of each
link: ld places by name (.data.* into .data), not by flags.

In the shared library, a word that ld leaves to the dynamic linker is
compared as the dynamic linker would set it at load address 0: under
R_PPC_RELATIVE or a relocation against a section, the addend, which holds
the link-time address; under a relocation against a named symbol, that
name's stub address plus the addend, whether or not the object defines the
name, since another definition can take its place.
A call that the proof sends out of the object must reach, in ld's output,
a stub of ld's own for that name or the PLT entry for it, outside the
object's sections. In the program, a branch that the proof sends to the
object's other section, or out of it, may reach one of ld's long-branch
stubs to the same target instead (lis r12, addi r12, mtctr r12, bctr,
appended to the branch's own section), and the code that it reaches must
not read r12 or CTR, which the stub set, before it writes them, up to its
first branch (the prover's own rule of what a branch between sections
keeps is the proof's, not this check's).

ld makes _GLOBAL_OFFSET_TABLE_, the GOT and the PLT itself: no stub stands
for that name. The offsets of their entries that the proof leaves to ld
(tables.Halves) take, as a witness, the fields that ld wrote into the
instructions; the proof's assumptions must hold at those values, each GOT
entry that the proof reads must be a word of ld's .got that holds the
proof's word, and each PLT entry of a call left inline (the shared
library) one that R_PPC_JMP_SLOT binds to the callee. An inline PLT call
is compared in the form that the link gives it: direct in the static link
and the program (its marked words nops, its bcctrl a bl of the callee),
not in the shared library; the program's kern_assert is at FAR_CALLEE,
within a call's reach of both the hot and the cold code, since ld makes a
call that it cannot reach direct in a form of its own.

Every link is of a copy whose mergeable sections are marked plain, so
that ld lays each section out as the file holds it. An object with a
mergeable section is linked once more as it is, by ld statically, where ld
merges: each relocated reference into such a section must reach, as ld's
emitted relocations resolve it, the same string, up to its terminator, as
in the file; a section of merged entities that are not strings must be
left whole, since the proof reads it as the file lays it out.

Any difference refuses the object (run.Refused), naming the section and
offset: "the linker's picture differs at .text+0x24: ...". Each file is
checked once in a process."""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import tempfile

import z3

from ppc import contract as C
from ppc import decode
from ppc import elf as elfmod
from ppc import relocations
from ppc import run
from ppc import tables as T
from ppc.elf import SHF_MERGE, SHF_STRINGS
from ppc.semantics import MASK

LD = "powerpc-linux-gnu-ld"
CC = "powerpc-linux-gnu-gcc"  # the driver, which links as a user's build does
# ld alone, as the check drives it: no program around the object, so that
# its segments are its own (of no concern here), each warning fatal.
LD_ALONE = ["--no-warn-rwx-segments"]
FATAL = "--fatal-warnings"  # in every link, which must print nothing either (_run)
# A kernel's own link: no C library, no start files.
FREESTANDING = ["-ffreestanding", "-nostdlib", "-static"]
# The cold code's address in the program links: more than 32 MiB, a
# branch's reach, above the hot code and the C library's code.
FAR_COLD = 0x12100000
FAR_CALLEE = 0x11080000  # within 32 MiB of both
COLD = (".text.unlikely", ".text.unlikely.*", ".text.*_unlikely")  # the default script's
CALLEE_SECTION = ".text.callee"  # the program's kern_assert, beside the cold code
LINK_TEXT = 0x10007FF0  # code and strings across a 64 KiB half, so that @ha carries
EXTERNAL = 0x10400000  # the first undefined symbol's stub in the static link; 16 apart
ELSEWHERE = 0xDEAD0000  # where the dynamic linker may bind a name that no stub has
# The types that only a linked file's dynamic relocations have.

# ld's messages as this check reads them (_undefined_only), untranslated.
_C_LOCALE = {**os.environ, "LC_ALL": "C"}
_checked = {}  # (the file's digest, ld, prefix) -> None or the refusal's text


def find_ld(ld=None):
    """The linker to use: `ld` as given, else LD on the PATH."""
    path = shutil.which(ld or LD)
    if path is None:
        raise run.Refused(f"no linker for the target: {ld or LD} not found "
                          f"(install binutils-powerpc-linux-gnu, or give --ld)")
    return path


def find_cc(ld):
    """The target's compiler driver, which links as a user's build does:
    the one beside `ld` of the same target triplet, else CC on the PATH."""
    name = re.sub(r"-ld(\.\w+)?$", "-gcc", os.path.basename(ld))
    here = os.path.join(os.path.dirname(ld), name)
    path = here if name.endswith("-gcc") and os.access(here, os.X_OK) else shutil.which(CC)
    if path is None:
        raise run.Refused(f"no compiler driver for the target: {CC} not found "
                          f"(install gcc-powerpc-linux-gnu)")
    return path


def check(program, ld=None, prefix=None):
    """None when each of ld's links holds the proof's picture; else raises
    run.Refused, naming where they differ. `prefix` is the object's (''
    for the kernel's form); by default, and when the object defines no
    strrchr of that prefix (the proofs name what it lacks), that of its
    one global strrchr: the links are of the object's own names."""
    ld = find_ld(ld)
    if prefix is None or _defines(program, prefix + C.ENTRY) is None:
        from ppc import report
        prefix = report.find_prefix(program) or prefix or ""
    with open(program.path, "rb") as f:
        raw = f.read()
    key = hashlib.sha256(raw).hexdigest(), ld, prefix
    if key not in _checked:
        try:
            _check(program, raw, ld, prefix)
            _checked[key] = None
        except run.Refused as r:
            _checked[key] = str(r)
    if _checked[key] is not None:
        raise run.Refused(_checked[key])


EXECUTABLE = "dynamic executable"


def second_link(program):
    """What the second link makes: a shared library, or for inline PLT
    calls of the absolute form (lis r11,x@plt@ha), which ld puts into no
    shared library (those of the object's own functions included), a
    dynamically linked executable, whose PLT they reach, against a library
    that defines each undefined name where the static link has it."""
    absolute = program.tables.has_plt() and not program.tables.pic_plt16() or _absolute_local_plt(program)
    return EXECUTABLE if absolute else "shared library"


def _absolute_local_plt(program):
    """Whether an inline PLT call of the object's own function, which ld
    makes direct, is of the absolute form (lis r11,x@plt@ha): in a shared
    library ld makes it so, but not without an error message of its own."""
    for r in program.elf.relocations:
        s = program.sections.get(r.section)
        if r.type != "R_PPC_PLT16_HA" or s is None or r.offset + 2 > len(s.data):
            continue
        word = int.from_bytes(s.data[r.offset & ~3:(r.offset & ~3) + 4], "big")
        if word >> 26 == 15 and word >> 16 & 31 == 0:
            return True
    return False


def links(program, prefix, ld):
    """The links that check() makes of `program`, of `prefix`, as
    tools/prove says them."""
    if second_link(program) == EXECUTABLE:
        return (f"linked statically by {ld}, into a {EXECUTABLE} by {ld} alone, and into a "
                f"{'freestanding' if not prefix else 'static'} program without kern_assert and "
                "with it, its cold code 32 MiB off")
    if prefix:
        return (f"linked statically by {ld}, into a shared library with the C library (-z text) "
                "and programs against it with kern_assert and without, and into a static "
                "program with the C library, its cold code 32 MiB off")
    return (f"linked statically by {ld}, into a shared library, and into a freestanding "
            "program without kern_assert and with it, its cold code 32 MiB off")


def _defines(program, name):
    """The object's non-local definition of `name`, or None."""
    return next((s for s in program.elf.symbols if s.name == name and s.bind != "LOCAL" and
                 s.shndx != elfmod.SHN_UNDEF), None)


def _companion(program, prefix, kernel):
    """The assembly of the program that the object is linked into: its
    entry (main beside the C library, _start freestanding) calls both
    names, each that the object defines (the proofs name one that it
    lacks); a word of writable data, as a program has."""
    entry = "_start" if kernel else "main"
    calls = "".join(f"\tli 3, 0\n\tli 4, 0\n\tbl {prefix + n}\n" for n in (C.ENTRY, C.ALIAS)
                    if _defines(program, prefix + n) is not None)
    return f"""\
	.text
	.align 2
	.globl {entry}
	.type {entry}, @function
{entry}:
	stwu 1, -16(1)
	mflr 0
	stw 0, 20(1)
{calls}	lwz 0, 20(1)
	mtlr 0
	addi 1, 1, 16
	li 3, 0
	blr
	.size {entry}, . - {entry}
	.data
	.align 2
	.long 1
	.section .note.GNU-stack, "", @progbits
"""


def _callee(prefix):
    """The program's PREFIX kern_assert, which does nothing (in
    CALLEE_SECTION), and no other name that the object may take."""
    callee = prefix + C.CALLEE
    return f"""\
	.section {CALLEE_SECTION}, "ax", @progbits
	.align 2
	.globl {callee}
	.type {callee}, @function
{callee}:
	blr
	.size {callee}, . - {callee}
	.section .note.GNU-stack, "", @progbits
"""


# A foreign input section of 2 bytes, linked right before the object, so
# that the object's code lands where its own alignment puts it.
PAD = """\
	.text
	.byte 0, 0
	.section .note.GNU-stack, "", @progbits
"""


# Foreign code of 64 KiB, linked right before the object in the shared
# library: ld puts the object's cold code (.text.unlikely and the like)
# first, its hot code after this, as in any library of more code than a
# conditional branch's 32 KiB reach, which ld does not stub there.
BULK = """\
	.text
	.skip 0x10000
	.section .note.GNU-stack, "", @progbits
"""


def _far_script(obj, callee):
    """The default script with the object's cold code moved to FAR_COLD,
    as a program of more than 32 MiB of code would put it: beyond a
    branch's reach, so that ld must stub each branch between the object's
    hot and cold code, or fail to. The program's kern_assert goes between,
    at FAR_CALLEE, within a call's reach of both: a call that ld cannot
    reach directly it makes in forms of its own, not the proof's."""
    cold = " ".join(COLD)
    return (f"SECTIONS {{ .text.callee {FAR_CALLEE:#x} : "
            f"{{ *{os.path.basename(callee)}({CALLEE_SECTION}) }} "
            f".text.far {FAR_COLD:#x} : {{ *{os.path.basename(obj)}({cold}) }} }} "
            f"INSERT AFTER .text;\n")


def _check(program, raw, ld, prefix):
    # Each undefined name but _GLOBAL_OFFSET_TABLE_, which ld makes itself.
    externals = sorted({s.name for s in program.elf.symbols
                        if s.shndx == elfmod.SHN_UNDEF and s.name and s.name != T.GOT})
    stubs = {name: EXTERNAL + 16 * n for n, name in enumerate(externals)}
    static = [f"-Ttext={LINK_TEXT:#x}", "-e", "0", "--emit-relocs"] + \
        [f"--defsym={name}={a:#x}" for name, a in stubs.items()]
    cc, kernel = find_cc(ld), not prefix
    with tempfile.TemporaryDirectory() as tmp:
        obj = os.path.join(tmp, "object.o")  # each link's copy of the object (_link)
        plain_data = _unmerged(raw)
        plain = _link(program, ld, tmp, "static link", LD_ALONE + static, plain_data)
        Linked(program, "static link", plain[0], plain[1], stubs, static=True).compare()
        main, callee, pad, bulk = _assemble(cc, tmp, [
            ("main", _companion(program, prefix, kernel)), ("callee", _callee(prefix)),
            ("pad", PAD),
            ("bulk", BULK)])
        callee_name = prefix + C.CALLEE
        form = FREESTANDING if kernel else ["-static"]
        second = second_link(program)
        if second == EXECUTABLE:
            library = os.path.join(tmp, "libexternals.so")
            with open(library + ".ld", "w") as f:
                f.writelines(f"{name} = {a:#x};\n" for name, a in stubs.items())
            r = subprocess.run([ld, "-shared", "-o", library, library + ".ld"], env=_C_LOCALE,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if r.returncode:
                raise run.Refused(f"ld's library of the externals fails: {r.stdout.strip()}")
            # ld's stubs named, so that a call through one is seen to reach its callee.
            shared = _link(program, ld, tmp, second,
                           LD_ALONE + ["--secure-plt", "--emit-stub-syms", "-e", "0", library],
                           plain_data, before=[bulk])
            _undefined_only(program, cc, f"{'freestanding' if kernel else 'static'} program "
                            "without kern_assert", callee_name,
                            form + ["-o", os.path.join(tmp, "unresolved"), main, obj])
        elif kernel:
            shared = _link(program, ld, tmp, second, LD_ALONE + ["-shared"], plain_data,
                           before=[bulk])
            _undefined_only(program, cc, "freestanding program without kern_assert", callee_name,
                            FREESTANDING + ["-o", os.path.join(tmp, "unresolved"), main, obj])
        else:
            # The library form as a shared library with the C library's
            # start files, no relocation left in its text; a program that
            # loads it, and one that lacks kern_assert, whose link must fail.
            shared = _link(program, cc, tmp, second, ["-shared", "-Wl,-z,text"],
                           plain_data, before=[bulk], driver=True)
            _run(program, cc, "program against the shared library",
                 ["-Wl," + FATAL, "-o", os.path.join(tmp, "dynamic"), main, callee,
                  shared[0].path])
            _undefined_only(program, cc, "program against the shared library without kern_assert",
                            callee_name, ["-o", os.path.join(tmp, "unresolved"), main,
                                          shared[0].path])
        Linked(program, second, shared[0], shared[1], stubs, static=False).compare()
        script = os.path.join(tmp, "far.ld")
        with open(script, "w") as f:
            f.write(_far_script(obj, callee))
        what = "freestanding program" if kernel else "static program"
        # The secure PLT, which the driver asks for in its dynamic links
        # only: an inline PLT call of the absolute form that ld cannot make
        # direct needs a PLT entry, which the old PLT has no form for.
        linked_program = _link(program, cc, tmp, what,
                               form + [f"-Wl,-T,{script}", "-Wl,--secure-plt"],
                               plain_data, before=[main, callee, pad], far=True,
                               driver=True)
        Linked(program, what, linked_program[0], linked_program[1],
               _defined(program, linked_program[0], externals, what), static=True,
               far=True).compare()
        if any(sec.flags & SHF_MERGE for sec in program.sections.values()):
            merged = _link(program, ld, tmp, "merging link", LD_ALONE + static, raw, merging=True)
            _compare_merged(program, _entsizes(raw), plain, merged)


def _assemble(cc, tmp, sources):
    """The companion objects, each (name, text) of `sources` assembled by
    the driver in one run, by their paths in the same order."""
    for name, text in sources:
        with open(os.path.join(tmp, name + ".s"), "w") as f:
            f.write(text)
    r = subprocess.run([cc, "-c"] + [name + ".s" for name, _ in sources], cwd=tmp, env=_C_LOCALE,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode or r.stdout.strip():
        raise run.Refused(f"the linker's picture: {cc} does not assemble the check's own "
                          f"programs: {r.stdout.strip()}")
    return [os.path.join(tmp, name + ".o") for name, _ in sources]


def _defined(program, out, externals, what):
    """Where a program link put each name that the object takes: each must
    be defined there, by the program, since a name that none defines is
    an undefined reference (a weak one, a call of address 0)."""
    theirs = {s.name: s for s in out.symbols if s.bind in ("GLOBAL", "WEAK")}
    where = {}
    for name in externals:
        s = theirs.get(name)
        if s is None or s.shndx == elfmod.SHN_UNDEF:
            raise run.Refused(f"the linker's picture differs at {name}: ld's {what} leaves it "
                              f"undefined, the object takes it, and the program defines no such "
                              f"name")
        where[name] = s.value
    return where


_UNDEFINED = re.compile(r"undefined reference to `([^']*)'$")


def _undefined_only(program, tool, what, callee, argv):
    """A program that lacks PREFIX kern_assert must fail to link, naming
    that reference alone: the object's reference is not weak (a program
    without it would link and call address 0), and it takes no other name
    that no program defines. Any other message refuses the object."""
    r = subprocess.run([tool, "-Wl," + FATAL] + argv, env=_C_LOCALE, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    lines = [line for line in r.stdout.strip().splitlines() if line.strip()]
    names = {m.group(1) for m in map(_UNDEFINED.search, lines) if m}
    other = [line for line in lines if not _UNDEFINED.search(line) and
             not line.startswith("collect2:") and not line.endswith(":")]
    if r.returncode and names == {callee} and not other:
        return
    if not r.returncode:
        why = "links: the object's reference is weak, and its call goes to address 0"
    elif names - {callee}:
        why = f"fails on {', '.join(sorted(names - {callee}))} too, which no program defines"
    else:
        why = f"says {(other or lines or ['nothing'])[0].replace(argv[-1], program.path)}"
    raise run.Refused(f"the linker's picture differs at {callee}: ld's {what} {why}")


def _run(program, tool, what, argv):
    """`tool` run on `argv`; a failure, or any word on its output (each
    warning fails the link), refuses the object."""
    r = subprocess.run([tool] + argv, env=_C_LOCALE, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    lines = [line for line in r.stdout.strip().splitlines() if line.strip()]
    if r.returncode or lines:
        where = [a for a in argv if a.endswith("object.o")]
        text = "\n".join(lines)
        if where:
            text = text.replace(where[0], program.path)
        lines = text.splitlines()
        how = "fails" if r.returncode else "warns"
        # ld's own message: not the driver's count of them, nor the
        # function that a message is in.
        lines = [line for line in lines if not line.startswith("collect2:") and
                 not line.endswith(":")] or lines
        raise run.Refused(f"ld's {what} of the object {how}: "
                          f"{lines[0] if lines else f'status {r.returncode}'}")


def _link(program, tool, tmp, what, flags, data, merging=False, before=(), far=False,
          driver=False):
    """`tool`'s output (ld's, or the driver's) of `data` (the object's file,
    or its copy) after the objects `before`, read, with the address and
    size that ld gave each section that the proof loads. `driver`: `tool`
    is the compiler driver, which passes ld's options on."""
    obj, out = os.path.join(tmp, "object.o"), os.path.join(tmp, what.replace(" ", "_"))
    with open(obj, "wb") as f:
        f.write(data)
    own = ["-Wl," + FATAL, f"-Wl,-Map,{out}.map"] if driver else [FATAL, "-Map", out + ".map"]
    _run(program, tool, what, own + ["-o", out] + flags + list(before) + [obj])
    with open(out + ".map") as f:
        placed, discarded = _map(f.read(), obj)
    try:
        linked = elfmod.load(out)
    except elfmod.ElfError as e:
        raise run.Refused(f"ld's {what} of the object cannot be read: {e}")
    try:
        return (linked,) + _place(program, placed, discarded, what, merging, far)
    except run.Refused as r:
        if driver and any(s.name.startswith(".gnu.lto_") for s in program.elf.sections):
            raise run.Refused(f"{r}: the driver's linker plugin takes the intermediate code "
                              f"of the object's .gnu.lto_ sections in place of its own")
        raise


def _entsizes(raw):
    """Each section header's sh_entsize, by the section's index."""
    return [h.fields["entsize"] for h in elfmod.headers(raw)]


def _unmerged(raw):
    """The file with SHF_MERGE cleared in every section header."""
    edit = elfmod.Editor(raw)
    for h in edit.headers():
        edit.set_section(h.index, "flags", h.fields["flags"] & ~SHF_MERGE)
    return edit.bytes()


_INPUT = re.compile(r"^ (\S+)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+))?$")
_PLACE = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$")


def _map(text, obj):
    """From ld's map: each input section of `obj` that ld placed, as
    (name, address, size) in the map's order, and the names it discarded."""
    placed, discarded = [], []
    discarding = False
    lines = text.splitlines()
    for n, line in enumerate(lines):
        if line.startswith("Discarded input sections"):
            discarding = True
        elif line.startswith("Memory Configuration"):
            discarding = False
        m = _INPUT.match(line)
        if not m or m.group(1).startswith("*"):
            continue
        name, address, size, file = m.groups()
        if address is None:
            nxt = _PLACE.match(lines[n + 1]) if n + 1 < len(lines) else None
            if not nxt:
                continue
            address, size, file = nxt.groups()
        if file.strip() != obj:
            continue
        (discarded if discarding else placed).append((name, int(address, 16), int(size, 16)))
    return placed, discarded


def _place(program, placed, discarded, what, merging=False, far=False):
    """The address and size that ld gave each section the proof loads: the
    k-th section of a name in the file is the k-th that the map shows of it.
    Each keeps its size, but for a mergeable one in a `merging` link, and
    code in a `far` link, to which ld appends its long-branch stubs (the
    size kept is the file's). Code must be at a word's address."""
    where, sizes = {}, {}
    for name, s in program.sections.items():
        same = [t.index for t in program.elf.sections if t.name == name]
        k = same.index(s.index)
        shown = [p for p in placed if p[0] == name]
        if k >= len(shown):
            if s.size == 0:
                continue
            gone = "discards" if name in [d[0] for d in discarded] else "does not place"
            raise run.Refused(f"the linker's picture differs at {name}: ld's {what} {gone} it")
        _, address, size = shown[k]
        stubbed = far and s.code and size > s.size
        if size != s.size and not (merging and s.flags & SHF_MERGE) and not stubbed:
            raise run.Refused(f"the linker's picture differs at {name}: ld's {what} holds "
                              f"{size:#x} bytes of it, the file {s.size:#x}")
        if s.code and s.size and address % 4:
            raise run.Refused(f"the linker's picture differs at {name}: ld's {what} puts it at "
                              f"{address:#x}, not at a word's address, after a section of "
                              f"another object")
        where[name], sizes[name] = address, s.size if stubbed else size
    return where, sizes


def _field(word):
    """The displacement's bits of a branch word: LI of b, BD of bc."""
    return 0x03FFFFFC if word >> 26 == 18 else 0xFFFC


def _targets(linked, where, sizes):
    """(section, offset) of each place in the loaded sections that ld
    relocated -> (the type, the target S + A), as ld's emitted relocations
    say; PLTREL24's addend locates a GOT, not its target, and is left out.
    A GOT16 field reaches the word of ld's GOT entry that it addresses."""
    out = {}
    for r in linked.relocations:
        at = _inside(where, sizes, r.offset)
        if at is None or r.type == "R_PPC_PLTREL24":
            continue
        if r.type in T.GOT16:
            out[at] = r.type, _got_word(linked, r)
        else:
            out[at] = r.type, (r.symbol.value + r.addend) & MASK
    return out


def _got_word(linked, r):
    """The word of ld's GOT entry that a GOT16 field, as ld wrote it, names."""
    place = f"the linker's picture differs at {r.section}+{r.offset:#x}"
    if r.type != "R_PPC_GOT16":
        raise run.Refused(f"{place}: an {r.type} in a link that merges, which this check "
                          "does not follow")
    got = [s.value for s in linked.symbols if s.name == T.GOT and s.shndx != elfmod.SHN_UNDEF]
    try:
        sec = linked.at_address(r.offset)
        field, = struct.unpack_from(">h", sec.data, r.offset - sec.addr)
        entry = (got[0] + field) & MASK if len(got) == 1 else None
        table = linked.at_address(entry) if entry is not None else None
    except (elfmod.ElfError, struct.error):
        table = None
    if table is None or table.name != ".got" or entry + 4 > table.addr + table.size:
        raise run.Refused(f"{place}: ld's merging link reads no word of its .got there")
    return int.from_bytes(table.data[entry - table.addr:entry - table.addr + 4], "big")


def _inside(where, sizes, address):
    for name, at in where.items():
        if at <= address < at + sizes[name]:
            return name, address - at
    return None


def _compare_merged(program, entsizes, plain, merged):
    """Each relocated reference into a mergeable section, as ld resolves it
    when it merges, reaches the same string (or entity) as in the file."""
    plain_linked, plain_where, plain_sizes = plain
    linked, where, sizes = merged
    mergeable = {n for n, s in program.sections.items() if s.flags & SHF_MERGE}
    theirs = _targets(linked, where, sizes)
    into_plain = {m: plain_where[m] for m in mergeable if m in plain_where}
    for (name, offset), (typ, target) in sorted(_targets(plain_linked, plain_where,
                                                         plain_sizes).items()):
        into = _inside(into_plain, plain_sizes, target)
        if into is None:
            continue
        m, c = into
        s = program.sections[m]
        got_type, got = theirs.get((name, offset), (None, None))
        place = f"the linker's picture differs at {name}+{offset:#x}"
        if got_type != typ:
            raise run.Refused(f"{place}: ld's merging link holds no {typ} there")
        if s.flags & SHF_STRINGS:
            # The string from the reference to its terminator.
            size, end = max(entsizes[s.index], 1), c
            while end + size <= s.size and any(s.data[end:end + size]):
                end += size
            want, start = s.data[c:end + size], got
        else:
            # Entities that ld may merge: the proof reads the section as the
            # file lays it out, which only a section that ld leaves whole keeps.
            want, start = s.data, where.get(m, got)
            if got != start + c:
                raise run.Refused(f"{place}: ld's merging link takes it to {got:#x}, not to "
                                  f"{m}+{c:#x}: ld merges {m}")
        try:
            sec = linked.at_address(start)
            have = sec.data[start - sec.addr:start - sec.addr + len(want)]
        except elfmod.ElfError:
            have = b""
        if _inside({m: where[m]}, sizes, start) is None or have != want:
            raise run.Refused(f"{place}: ld's merging link takes it to {got:#x}, where "
                              f"{m}+{c:#x}'s {want!r} is not")


def _mentions(term, ids):
    """Whether `term` holds a constant of one of the ids."""
    todo, seen = [term], set()
    while todo:
        t = todo.pop()
        if t.get_id() in ids:
            return True
        if t.get_id() not in seen:
            seen.add(t.get_id())
            todo.extend(t.children())
    return False


class Linked:
    """One of ld's outputs beside the proof's picture of the object."""

    def __init__(self, program, what, out, where, stubs, static, far=False):
        self.program, self.what, self.out, self.where = program, what, out, where
        self.stubs, self.static, self.far = stubs, static, far
        self.far_words = {}  # section -> the words that far_plt() took, in order
        self.image = {s.index: bytearray(s.data) for s in out.sections
                      if s.alloc and s.type != elfmod.SHT_NOBITS}
        self.unknown = {}  # address -> the dynamic relocation that the check does not know
        self.dynamic = {}  # address -> (type, symbol name) of each dynamic relocation applied
        self._apply_dynamic()
        values = [(b, self.where[n]) for n, b in program.base.items() if n in self.where]
        values += [(v, stubs[n]) for n, v in program.externals.items() if n in stubs]
        if program.tables.names_got():
            values.append((program.tables.global_offset_table(), self.ld_got()))
        self.values = [(v, z3.BitVecVal(a, 32)) for v, a in values]
        # ld makes each inline PLT call direct in the static link, where
        # every callee is at a fixed address, and in no shared library.
        self.values += [(d, z3.BoolVal(static)) for d in program.tables.direct_choices().values()]
        self.values += self.table_offsets()
        self.check_assumptions()
        self.check_tables()

    def differs(self, section, offset, text):
        raise run.Refused(f"the linker's picture differs at {section}+{offset:#x}: {text}")

    # -- ld's side

    def _apply_dynamic(self):
        """The words that the dynamic linker sets, set as it would."""
        for r in elfmod.dynamic_relocations(self.out):
            sym = r.symbol
            if sym.index == 0 or sym.type == "SECTION":  # none, or a section: the load address
                value, name = 0, ""
            else:
                value, name = self.stubs.get(sym.name, ELSEWHERE + elfmod.SYM.size * sym.index), sym.name
            self._set(r.offset, r.type, (value + r.addend) & MASK, name)

    def _set(self, address, typ, value, name):
        try:
            sec = self.out.at_address(address & ~3)
        except elfmod.ElfError:
            return
        img, at = self.image[sec.index], address - sec.addr
        self.dynamic[address & ~3] = typ, name
        if typ in ("R_PPC_RELATIVE", "R_PPC_ADDR32", "R_PPC_GLOB_DAT") and at % 4 == 0:
            img[at:at + 4] = value.to_bytes(4, "big")
        elif typ in ("R_PPC_ADDR16_LO", "R_PPC_ADDR16_HI", "R_PPC_ADDR16_HA") and at % 2 == 0:
            half = {"LO": value, "HI": value >> 16, "HA": (value + 0x8000) >> 16}[typ[-2:]]
            img[at:at + 2] = (half & 0xFFFF).to_bytes(2, "big")
        elif typ not in ("R_PPC_JMP_SLOT", "R_PPC_REL24"):
            # A call left to the dynamic linker (REL24) is compare_call()'s.
            self.unknown[address & ~3] = typ

    def ld_bytes(self, address, size):
        try:
            sec = self.out.at_address(address)
        except elfmod.ElfError:
            return None
        if address + size > sec.addr + sec.size:
            return None
        at = address - sec.addr
        return bytes(self.image[sec.index][at:at + size])

    def ld_symbols(self):
        return {s.name: s for s in self.out.symbols if s.bind in ("GLOBAL", "WEAK")}

    def ld_got(self):
        """Where ld put _GLOBAL_OFFSET_TABLE_, which the proof names."""
        got = [s.value for s in self.out.symbols if s.name == T.GOT and
               s.shndx != elfmod.SHN_UNDEF]
        if len(got) != 1:
            raise run.Refused(f"the linker's picture differs at {T.GOT}: ld's {self.what} "
                              f"defines it {len(got)} times")
        return got[0]

    # -- ld's tables

    def table_offsets(self):
        """A value for each 16-bit field of the offsets of ld's GOT and PLT
        entries that the proof leaves to ld (tables.Halves): the field that
        ld wrote into the instruction, where one word carries it; else 0.
        They are a witness only: check_assumptions(), check_tables() and
        the comparison of every word then hold them to what ld made."""
        halves = {}
        for h in self.program.tables.halves():
            halves.update({h.ha.get_id(): h.ha, h.lo.get_id(): h.lo})
        chosen = {}
        for (name, offset), loc in sorted(self.program.code.items()):
            if not isinstance(loc, run.Located) or loc.imm16 is None or \
                    name not in self.where or self.direct(loc) or \
                    loc.imm16.get_id() not in halves:
                continue
            address = self.where[name] + offset
            if address in self.dynamic:
                self.differs(name, offset, f"ld's {self.what} leaves the offset of a GOT or PLT "
                                           f"entry to the dynamic linker")
            theirs = self.ld_bytes(address + 2, 2)
            if theirs is None:
                self.differs(name, offset, f"ld's {self.what} holds no bytes at {address:#x}")
            field = int.from_bytes(theirs, "big")
            var = loc.imm16
            was = chosen.setdefault(var.get_id(), (field, name, offset))
            if was[0] != field:
                self.differs(name, offset, f"ld's {self.what} writes {var} as {field:#06x} here "
                                           f"and as {was[0]:#06x} at {was[1]}+{was[2]:#x}: "
                                           f"one entry for the proof, two for ld")
        return [(v, z3.BitVecVal(chosen.get(i, (0,))[0], 16)) for i, v in halves.items()]

    def direct(self, loc):
        """Whether ld made the inline PLT call that `loc` is a word of direct
        in this link, where the proof covers both forms: its word a nop,
        or for the call itself a bl of the callee."""
        d = loc.direct if loc.direct is not None else \
            self.program.tables.direct_choices().get(loc.plt_call) if loc.plt_call else None
        return d is not None and z3.is_true(z3.simplify(z3.substitute(d, *self.values)))

    def check_assumptions(self):
        """The proof's assumptions about the addresses and tables hold at
        the values that ld chose (each GOT entry a word of its own, ...)."""
        tables = {v.get_id() for v, _ in self.values if v.sort() == z3.BitVecSort(16)}
        for a in self.program.assumptions:
            v = z3.simplify(z3.substitute(a, *self.values))
            if z3.is_false(v) or not z3.is_true(v) and _mentions(a, tables):
                raise run.Refused(f"the linker's picture differs: the proof assumes "
                                  f"{' '.join(str(a).split())}, which "
                                  f"ld's {self.what} {'breaks' if z3.is_false(v) else 'leaves open'}")

    def check_tables(self):
        """Each GOT entry that the proof reads holds, in ld's .got, the word
        that the proof takes (the symbol's address, as ld or the dynamic
        linker sets it); each PLT entry of a call that ld leaves inline is
        the one that the dynamic linker binds to the callee."""
        for at, word, table, name in self.program.table_entries():
            if table == "PLT" and self.static:
                continue  # ld made the calls direct, or the words differ
            address = self.value("", 0, at, f"the proof's {table} entry of {name}")
            place = f"the linker's picture differs at ld's {table} entry of {name}, {address:#x}"
            typ = self.dynamic.get(address, ("", ""))
            if table == "PLT":
                if typ != ("R_PPC_JMP_SLOT", name) or \
                        self.value("", 0, word, f"the proof's PLT word of {name}") != \
                        self.stubs.get(name):
                    raise run.Refused(f"{place}: ld's {self.what} binds no {name} there")
                continue
            try:
                sec = self.out.at_address(address)
            except elfmod.ElfError:
                sec = None
            if sec is None or sec.name != ".got" or address + 4 > sec.addr + sec.size:
                raise run.Refused(f"{place}: not in ld's .got")
            if address in self.unknown or typ[0] in ("R_PPC_JMP_SLOT", "R_PPC_REL24"):
                raise run.Refused(f"{place}: ld's {self.what} leaves it to the dynamic linker "
                                  f"as {self.unknown.get(address, typ[0])}")
            mine = self.value("", 0, word, f"the proof's {table} word of {name}")
            theirs = int.from_bytes(self.ld_bytes(address, 4), "big")
            if mine != theirs:
                raise run.Refused(f"{place}: the proof has {mine:08x}, ld's {self.what} "
                                  f"{theirs:08x}")
            if not self.static and not typ[0] and not z3.is_bv_value(z3.simplify(word)):
                raise run.Refused(f"{place}: ld's {self.what} fixes it, and the address that "
                                  "the proof takes moves with the load address")

    # -- the proof's side

    def value(self, section, offset, term, what=None):
        v = z3.simplify(z3.substitute(term, *self.values)) if self.values else z3.simplify(term)
        if not z3.is_bv_value(v):
            text = f"{what or 'the proof' + chr(39) + 's ' + str(term)} has no value at ld's addresses"
            if what:
                raise run.Refused(f"the linker's picture differs: {text}")
            self.differs(section, offset, text)
        return v.as_long()

    def proof_word(self, name, s, offset):
        """The proof's bytes of a word (fewer at a section's end), the
        external that it calls, if it is such a call, and the address that
        it branches to, if it is a branch within the object."""
        size = min(4, s.size - offset)
        loc = self.program.code.get((name, offset)) if s.code else None
        if not s.code:
            return self.value(name, offset, self.program.picture(name, offset, size)), None, None
        word = int.from_bytes(s.data[offset:offset + size], "big")
        if not isinstance(loc, run.Located):
            return word, None, None
        if self.direct(loc):
            return (decode.BL, loc.plt_call, None) if loc.plt_call else (decode.NOP, None, None)
        if loc.made is not None:
            word = loc.made  # a local inline PLT call's, which ld makes direct in every link
        if loc.imm16 is not None:
            word = word & 0xFFFF0000 | self.value(name, offset, loc.imm16)
        if loc.target and loc.target[0] == "external":
            return word, loc.target[1], None
        if loc.target:
            _, sec, off = loc.target
            if sec not in self.where:
                self.differs(name, offset, f"ld does not place {sec}, where the branch goes")
            disp = (self.where[sec] + off - (self.where[name] + offset)) & MASK
            field = _field(word)
            word = word & ~field & MASK | disp & field
            return word, None, self.where[sec] + off
        return word, None, None

    def stub_to(self, address):
        """Where the long-branch stub of ld's at `address` goes (lis r12,
        addi r12, mtctr r12, bctr: it sets r12 and CTR on the way, which the
        proof must not take as kept across a branch between sections), or
        None: only in a `far` link, and outside the object's own bytes."""
        if not self.far or _inside(self.where, {n: s.size for n, s in
                                                self.program.sections.items()},
                                   address) is not None:
            return None
        words = self.ld_bytes(address, 16)
        if words is None:
            return None
        lis, addi, mtctr, bctr = struct.unpack(">4I", words)
        if lis & 0xFFFF0000 != 0x3D800000 or addi & 0xFFFF0000 != 0x398C0000 or \
                mtctr != 0x7D8903A6 or bctr != 0x4E800420:
            return None
        return ((lis & 0xFFFF) << 16) + (addi & 0xFFFF) - (0x10000 if addi & 0x8000 else 0) & MASK

    def branch_target(self, place, word):
        """The target of the relative branch `word` at `place`."""
        field = _field(word)
        disp = word & field
        sign = (field + 4) >> 1  # the field's top bit
        return (place + disp - (2 * sign if disp & sign else 0)) & MASK

    def through_stub(self, place, mine, theirs, target):
        """Whether ld's word `theirs` at `place` is the proof's branch `mine`
        to `target`, sent through one of ld's long-branch stubs to it; the
        code there must not read what the stub set (stub_leaves)."""
        field = _field(mine)
        if target is None or mine & ~field & MASK != theirs & ~field & MASK or \
                self.stub_to(self.branch_target(place, theirs)) != target:
            return False
        self.stub_leaves(place, target)
        return True

    def stub_leaves(self, place, target, lost=frozenset({"r12", "ctr"}),
                    how="sends the branch at {} through a stub that sets r12 and CTR"):
        """The code that a stub reaches, up to its first branch, must write
        r12 and CTR (`lost`), which the stub set, before it reads them: what
        they held before the branch is gone."""
        at = _inside(self.where, {n: s.size for n, s in self.program.sections.items()}, target)
        if at is None:
            return
        name, offset = at
        data, lost = self.program.sections[name].data, set(lost)
        while lost and offset + 4 <= len(data):
            try:
                i = decode.decode(int.from_bytes(data[offset:offset + 4], "big"))
            except decode.Unknown:
                return  # the proof refuses it where it runs
            reads = {f"r{n}" for n in i.reads_gpr()}
            if i.name == "bcctr" or i.name == "mfspr" and i.spr == 9:
                reads.add("ctr")
            if reads & lost:
                where = _inside(self.where, {n: s.size for n, s in self.program.sections.items()},
                                place)
                self.differs(name, offset, f"ld's {self.what} "
                                           f"{how.format(f'{where[0]}+{where[1]:#x}')}, and {i} "
                                           f"reads {' and '.join(sorted(reads & lost))} as it was")
            if i.is_branch and not (i.name == "bc" and i.disp == 4):
                return  # but the bcl to the next word that takes the address
            lost -= {f"r{n}" for n in i.writes_gpr()}
            if i.name == "mtspr" and i.spr == 9:
                lost.discard("ctr")
            offset += 4

    # -- the comparison

    def compare(self):
        for name, s in self.program.sections.items():
            if name not in self.where:
                continue
            self.compare_writable(name, s)
            if s.type == elfmod.SHT_NOBITS:
                continue
            for offset in range(0, s.size, 4):
                self.compare_word(name, s, offset)
        self.far_calls()
        self.compare_symbols()

    def far_plt(self, name, s, offset, theirs, target):
        """A word of an inline PLT call of the object's own function, which
        the proof takes as ld makes it direct (run.Located.made): in a far
        link ld cannot reach the function with a bl, and keeps the call
        through a PLT entry of its own at an absolute address (lis r11,
        lwz r11, mtctr r11, bctrl). Each word of that form is taken here,
        and far_calls() holds each call to the entry's word."""
        loc = self.program.code.get((name, offset))
        if not self.far or not isinstance(loc, run.Located) or loc.made is None:
            return False
        file = int.from_bytes(s.data[offset:offset + 4], "big")
        words = self.far_words.setdefault(name, [])
        if file >> 26 == 15 and theirs & 0xFFFF0000 == 0x3C000000 | file & 0x03E00000:
            words.append(("ha", offset, theirs & 0xFFFF))  # addis rT,rA,0 made lis rT,HA
        elif file >> 26 == 32 and file & 0xFFFF == 0 and theirs & 0xFFFF0000 == file & 0xFFFF0000:
            words.append(("lo", offset, theirs & 0xFFFF))  # lwz rT,0(rA) made lwz rT,LO(rA)
        elif theirs == file and target is not None:
            words.append(("call", offset, target))  # the bctrl, kept
        elif theirs != file:  # but the mtctr, kept
            return False
        return True

    def far_calls(self):
        """Each call that far_plt() took loads, as ld's PLT entry, the
        address of the function that the proof calls, and the function
        reads neither r11 nor CTR, which the call set, as they were."""
        for name, words in self.far_words.items():
            kinds = [w[0] for w in words]
            if kinds != ["ha", "lo", "call"] * (len(words) // 3):
                self.differs(name, words[0][1], f"ld's {self.what} keeps an inline PLT call in a "
                                                f"form that this check does not follow")
            for (_, at, ha), (_, _, lo), (_, call, target) in zip(*[iter(words)] * 3):
                entry = ((ha << 16) + lo - (0x10000 if lo & 0x8000 else 0)) & MASK
                word = self.ld_bytes(entry, 4)
                if word is None or int.from_bytes(word, "big") != target:
                    self.differs(name, at, f"ld's {self.what} calls through a PLT entry at "
                                           f"{entry:#x} that does not hold {target:#x}")
                self.stub_leaves(self.where[name] + call, target, {"r11", "ctr"},
                                 "keeps the call at {} through a PLT entry, which sets r11 and CTR")

    def compare_writable(self, name, s):
        """A section that the proof takes as read-only must be so where ld
        puts it: its bytes, a string that the null report passes among
        them, are constant only in an output section that nothing may
        write. ld places by name, not by flags (.data.* is .data's)."""
        if s.flags & elfmod.SHF_WRITE or not s.size:
            return
        try:
            out = self.out.at_address(self.where[name])
        except elfmod.ElfError:
            out = next((o for o in self.out.sections if o.alloc and o.type == elfmod.SHT_NOBITS
                        and o.addr <= self.where[name] < o.addr + o.size), None)
        if out is not None and out.flags & elfmod.SHF_WRITE:
            self.differs(name, 0, f"ld's {self.what} places it in {out.name}, a writable "
                                  f"section, and the proof takes its bytes as constant")

    def compare_word(self, name, s, offset):
        address = self.where[name] + offset
        if address in self.unknown:
            self.differs(name, offset, f"ld's {self.what} leaves it to the dynamic linker as "
                                       f"{self.unknown[address]}, which this check does not know")
        mine, external, target = self.proof_word(name, s, offset)
        size = min(4, s.size - offset)
        theirs = self.ld_bytes(address, size)
        if theirs is None:
            self.differs(name, offset, f"ld's {self.what} holds no bytes at {address:#x}")
        theirs = int.from_bytes(theirs, "big")
        if external is not None:
            return self.compare_call(name, offset, mine, theirs, external)
        typ, against = self.dynamic.get(address, ("", ""))
        if typ == "R_PPC_REL24":
            self.differs(name, offset, f"ld's {self.what} leaves it to the dynamic linker as a "
                                       f"call of {against}; the proof's word is fixed")
        if mine != theirs and not self.through_stub(address, mine, theirs, target) and \
                not self.far_plt(name, s, offset, theirs, target):
            how = f" (left to the dynamic linker as {typ}" \
                  f"{' against ' + against if against else ''})" if typ else ""
            self.differs(name, offset, f"the proof has {mine:0{2 * size}x}, ld's {self.what} "
                                       f"{theirs:0{2 * size}x}{how}")

    def compare_call(self, name, offset, mine, theirs, external):
        """A branch that the proof sends out of the object, to `external`."""
        field = _field(mine)
        if mine & ~field & MASK != theirs & ~field & MASK:
            self.differs(name, offset, f"the proof has {mine:08x}, ld's {self.what} {theirs:08x}")
        place = self.where[name] + offset
        target = self.branch_target(place, theirs)
        if target == self.stubs.get(external) or \
                self.stub_to(target) == self.stubs.get(external) or \
                self.dynamic.get(place) == ("R_PPC_REL24", external):
            return
        calls = f"ld's {self.what} branches to {target:#x}, "
        if self.static:
            self.differs(name, offset, calls + f"not to {external}'s stub")
        for other, at in self.where.items():
            if at <= target < at + self.program.sections[other].size:
                self.differs(name, offset, calls + f"{other}+{target - at:#x}, the object's own, "
                                                   f"not to {external}")
        stub = [s.name for s in self.out.symbols if s.value == target and
                s.name.endswith("." + external)]
        if not stub and self.dynamic.get(target) != ("R_PPC_JMP_SLOT", external):
            self.differs(name, offset, calls + f"which is no stub or PLT entry of {external}")

    def compare_symbols(self):
        """Each symbol that the object defines, of a name that ld's output
        holds as global, is where ld put that name; each global one is there."""
        theirs = self.ld_symbols()
        for sym in self.program.elf.symbols:
            if not sym.name or sym.type in ("SECTION", "FILE") or \
                    sym.shndx == elfmod.SHN_UNDEF or sym.section not in self.where:
                continue
            mine = self.where[sym.section] + sym.value
            t = theirs.get(sym.name)
            if t is None:
                if sym.bind in ("GLOBAL", "WEAK"):
                    self.differs(sym.section, sym.value,
                                 f"ld's {self.what} holds no global {sym.name}")
            elif t.value != mine:
                self.differs(sym.section, sym.value, f"the proof's {sym.name} is at {mine:#x}, "
                                                     f"ld's {self.what} puts it at {t.value:#x}")


def _plant_ha_as_hi():
    """@ha read as @hi: the carry from the low half dropped."""
    for k in ("R_PPC_ADDR16_HA", "R_PPC_REL16_HA"):
        relocations.CODE[k] = relocations.field16(T.hi, relative=k.startswith("R_PPC_REL"))


# Faults planted in the proof's picture, each of which the check must find.
PLANTS = {"ha-as-hi": _plant_ha_as_hi}


def main(argv=None):
    """python3 -m ppc.linked OBJECT... [--plant FAULT]: each object checked
    against ld; with --plant, with a fault of PLANTS in the proof's picture,
    which the check must find in every object (so that its links place the
    object where the fault shows: an @ha field that carries). Ends with
    "N passed, N failed"."""
    import argparse
    ap = argparse.ArgumentParser(prog="ppc.linked", description=main.__doc__)
    ap.add_argument("objects", nargs="+")
    ap.add_argument("--ld")
    ap.add_argument("--plant", choices=sorted(PLANTS))
    args = ap.parse_args(argv)
    if args.plant:
        PLANTS[args.plant]()
    passed = failed = 0
    for path in args.objects:
        try:
            check(run.Program(path), args.ld)
            why = None
        except run.Refused as r:
            why = str(r)
        ok = (why is not None) == bool(args.plant)
        verdict = why or "the linker's picture holds"
        print(f"{'ok  ' if ok else 'FAIL'} {path}: {verdict}"
              f"{'' if ok or not args.plant else f' with {args.plant} planted'}")
        passed, failed = passed + ok, failed + (not ok)
    print(f"{passed} passed, {failed} failed")
    return 0 if passed and not failed else 1


if __name__ == "__main__":
    import sys
    sys.exit(main())
