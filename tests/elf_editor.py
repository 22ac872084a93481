#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""elf.py's editor, which the tests' patched objects are made with, on a
delivered object: each edit, read back through elf.load(), changes the
field that it names and nothing else (every other section's header and
bytes, every symbol and relocation as they were); a section grown keeps
what follows it whole; an edit of what the file does not hold is refused.

    elf_editor.py OBJECT...

Ends with "N passed, N failed"."""
import os
import sys
import tempfile

import tally
from ppc import elf
from ppc.decode import NOP


def _sections(obj, but=()):
    return {s.name: (s.type, s.flags, s.addr, s.size, s.link, s.info, s.align, s.entsize, s.data)
            for s in obj.sections if s.name not in but}


def _symbols(obj, but=()):
    return [(y.name, y.value, y.size, y.type, y.bind, y.shndx, y.other)
            for y in obj.symbols if y.name not in but]


def _relocations(obj, but=None):
    return [(r.section, r.offset, r.type, r.symbol.name, r.addend)
            for i, r in enumerate(obj.relocations) if i != but]


def _grown_functions(obj):
    """The functions that end at .text's end, which grow with it."""
    text = next(s for s in obj.sections if s.name == ".text")
    return tuple(y.name for y in obj.symbols
                 if y.section == ".text" and y.type == "FUNC" and y.value + y.size == text.size)


def cases(obj):
    """(what, the edit, what the edited file must read as, the sections,
    symbols and relocation that it may change)."""
    text = next(s for s in obj.sections if s.name == ".text")
    entry = next(y for y in obj.symbols if y.name.endswith("rindex"))
    first = obj.relocations[0]
    rela = next(s for s in elf.applied_relocations(obj) if s.info == first.target).name
    grown = _grown_functions(obj)
    names = obj.sections[obj.header["shstrndx"]].name  # the section names' table (clang's .strtab too)
    return [
        ("the ELF header's flags", lambda e: e.set_header("flags", elf.EF_PPC_RELOCATABLE),
         lambda o: o.flags == elf.EF_PPC_RELOCATABLE, (), (), None),
        ("an identification byte (the OS ABI)", lambda e: e.set_ident(7, 3),
         lambda o: o.header["osabi"] == 3, (), (), None),
        ("a section's flags", lambda e: e.set_section(".text", "flags", elf.SHF_ALLOC),
         lambda o: o.sections[text.index].flags == elf.SHF_ALLOC, (".text",), (), None),
        ("a section's alignment", lambda e: e.set_section(".text", "align", 2),
         lambda o: o.sections[text.index].align == 2, (".text",), (), None),
        ("a section's link, by name", lambda e: e.set_section(".text", "link", ".text"),
         lambda o: o.sections[text.index].link == text.index, (".text",), (), None),
        ("a section's name, in place", lambda e: e.rename_section(".comment", ".commenx"),
         lambda o: [s.name for s in o.sections].count(".commenx") == 1,
         (".comment", ".commenx", names), (".comment", ".commenx"), None),
        ("a symbol's binding, type and size",
         lambda e: e.set_symbol(entry.name, bind="WEAK", type="OBJECT", size=entry.size + 4),
         lambda o: [(y.bind, y.type, y.size) for y in o.symbols if y.name == entry.name] ==
         [("WEAK", "OBJECT", entry.size + 4)], (".symtab",), (entry.name,), None),
        ("a relocation's type and addend",
         lambda e: e.set_relocation(rela, 0, type="R_PPC_ADDR32", addend=first.addend + 8),
         lambda o: (o.relocations[0].type, o.relocations[0].addend) ==
         ("R_PPC_ADDR32", first.addend + 8), (rela,), (), 0),
        ("a section's first word", lambda e: e.set_words(".text", 0, [NOP]),
         lambda o: o.sections[text.index].data == NOP.to_bytes(4, "big") + text.data[4:], (".text",),
         (), None),
        ("a section grown by three words and a nop, its last function with it",
         lambda e: e.grow(".text", [1, 2, 3], pad=NOP),
         lambda o: grown and o.sections[text.index].data == text.data + b"".join(
             w.to_bytes(4, "big") for w in (1, 2, 3, NOP)) and
         [y.size for y in o.symbols if y.name in grown] ==
         [y.size + 16 for y in obj.symbols if y.name in grown], (".text", ".symtab"), grown, None),
    ]


# Edits of what the file does not hold, each refused.
REFUSED = (
    ("words past a section's end",
     lambda e, o: e.set_words(".text", next(s.size for s in o.sections if s.name == ".text"), [NOP])),
    ("a relocation past its section's entries", lambda e, o: e.set_relocation(
        next(s for s in o.sections if s.type == elf.SHT_RELA).name, 1 << 16, type="R_PPC_NONE")),
    ("a section that the file does not have", lambda e, o: e.set_section(".nothing", "flags", 0)),
    ("a name of another length", lambda e, o: e.rename_section(".comment", ".c")),
    ("a name whose bytes another name shares (.text in .rela.text)",
     lambda e, o: e.rename_section(".text", ".txet")),
    ("a byte past the identification", lambda e, o: e.set_ident(16, 0)),
)


def check(path):
    """(passed, failed) of the edits of one object."""
    obj = elf.load(path)
    with open(path, "rb") as f:
        raw = f.read()
    passed = failed = 0
    name = os.path.basename(path)
    for what, edit, owed, sections, symbols, relocation in cases(obj):
        editor = elf.Editor(raw)
        try:
            edit(editor)
            with tempfile.TemporaryDirectory() as tmp:
                out = os.path.join(tmp, "edited.o")
                editor.write(out)
                got = elf.load(out)
        except elf.ElfError as e:
            failed += 1
            print(f"FAIL {name}: {what}: {e}")
            continue
        problems = []
        if not owed(got):
            problems.append("the field reads back otherwise")
        if _sections(got, sections) != _sections(obj, sections):
            problems.append("another section changed")
        if _symbols(got, symbols) != _symbols(obj, symbols):
            problems.append("another symbol changed")
        if _relocations(got, relocation) != _relocations(obj, relocation):
            problems.append("another relocation changed")
        if problems:
            failed += 1
            print(f"FAIL {name}: {what}: {'; '.join(problems)}")
        else:
            passed += 1
            print(f"ok   {name}: {what}")
    for what, edit in REFUSED:
        try:
            edit(elf.Editor(raw), obj)
        except elf.ElfError as e:
            passed += 1
            print(f"ok   {name}: refused: {what} ({e})")
        else:
            failed += 1
            print(f"FAIL {name}: {what}: not refused")
    return passed, failed


def main():
    passed = failed = 0
    for path in sys.argv[1:]:
        p, f = check(path)
        passed, failed = passed + p, failed + f
    return tally.end(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
