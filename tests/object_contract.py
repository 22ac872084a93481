#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Checks the binary contract of a strrchr object.

    object_contract.py --readelf R --form library --prefix P OBJECT
    object_contract.py --readelf R --form kernel OBJECT

The library form is position-independent and puts the prefix P on every
external symbol. The kernel's own form keeps the standard names and is
linked at fixed addresses: it takes no GOT. Each check names what it
guards. Exits 1 and lists every broken promise.
"""
import argparse
import re
import sys

from ppc import elf
from ppc.decode import Unknown, decode_words
import tally
from powerpc import reads_data, run

PC_RELATIVE = {
    "R_PPC_REL24", "R_PPC_REL14", "R_PPC_REL14_BRTAKEN",
    "R_PPC_REL14_BRNTAKEN", "R_PPC_REL32", "R_PPC_PLTREL24",
    "R_PPC_LOCAL24PC", "R_PPC_REL16", "R_PPC_REL16_LO", "R_PPC_REL16_HI",
    "R_PPC_REL16_HA",
}
EMPTY_SECTIONS = (".data", ".bss", ".sdata", ".sbss")
UNWIND_SECTIONS = (".eh_frame", ".rela.eh_frame", ".gcc_except_table")
GOT_SECTIONS = (".got", ".got2", ".rela.got2")
GOT_SYMBOLS = ("_GLOBAL_OFFSET_TABLE_", ".got2", ".got")


class Contract:
    def __init__(self, readelf, form, prefix, path):
        self.form = form
        self.prefix = prefix
        self.path = path
        self.header = run(readelf, "-h", "-W", path)
        self.attributes = run(readelf, "-A", "-W", path)
        obj = elf.load(path)
        self.sections = self.parse_sections(obj)
        self.symbols = self.parse_symbols(obj)
        self.relocs = self.parse_relocs(obj)
        self.code = {s.name: decode_words(elf.words(s)) for s in obj.sections if s.code}
        self.broken = []
        self.checked = 0

    @staticmethod
    def parse_sections(obj):
        return {s.name: {"index": s.index, "type": s.type, "size": s.size, "flags": s.flags}
                for s in obj.sections if s.index}

    @staticmethod
    def parse_symbols(obj):
        return [{"value": y.value, "size": y.size, "type": y.type, "bind": y.bind, "ndx": y.shndx,
                 "name": y.name} for y in obj.symbols]

    @staticmethod
    def parse_relocs(obj):
        return [{"section": r.section, "offset": r.offset, "type": r.type, "symbol": r.symbol.name}
                for r in obj.relocations]

    def expect(self, ok, promise):
        self.checked += 1
        if not ok:
            self.broken.append(promise)

    def check(self):
        p = self.prefix
        # Nothing below can be judged without the symbol table.
        self.expect(self.symbols, "the object has symbols to check")
        if not self.symbols:
            return self.broken
        h = self.header
        self.expect(re.search(r"Class:\s+ELF32\b", h), "a 32-bit ELF object")
        self.expect(re.search(r"Data:.*big endian", h), "big-endian")
        self.expect(re.search(r"Machine:\s+PowerPC$", h, re.M), "for 32-bit PowerPC")
        self.expect(re.search(r"Type:\s+REL\b", h), "relocatable, for the kernel's own link")
        fp = re.search(r"Tag_GNU_Power_ABI_FP: (.*)", self.attributes)
        self.expect(fp is None or "hard float" in fp.group(1).lower(),
                    f"the hard-float ABI, or no floating point at all: {fp.group(1) if fp else ''}")

        globals_ = [s for s in self.symbols if s["bind"] in ("GLOBAL", "WEAK")]
        defined = {s["name"]: s for s in globals_ if s["ndx"] != elf.SHN_UNDEF}
        undefined = sorted(s["name"] for s in globals_ if s["ndx"] == elf.SHN_UNDEF)
        self.expect(sorted(defined) == sorted([p + "strrchr", p + "rindex"]),
                    f"defines exactly {p}strrchr and {p}rindex, found {sorted(defined)}")
        self.expect(undefined == [p + "kern_assert"],
                    f"needs nothing but {p}kern_assert, found {undefined}")
        if self.form == "library":
            unprefixed = sorted(s["name"] for s in globals_ if not s["name"].startswith(p))
            self.expect(not unprefixed,
                        f"every external symbol carries the prefix {p!r}, found {unprefixed}")

        # The source is C++, but nothing of C++ shows in the object: a
        # mangled name, local ones included, would be the only trace.
        mangled = sorted(s["name"] for s in self.symbols if s["name"].startswith("_Z"))
        self.expect(not mangled, f"no symbol carries a C++-mangled name, found {mangled}")

        a, b = defined.get(p + "strrchr"), defined.get(p + "rindex")
        if a and b:
            self.expect(a["type"] == b["type"] == "FUNC", "both names are functions")
            # A weak name could be taken over by any other definition at
            # link time: both are the library's own, GLOBAL.
            self.expect(a["bind"] == b["bind"] == "GLOBAL",
                        f"both names are GLOBAL, found {a['bind']} and {b['bind']}")
            self.expect((a["value"], a["size"], a["ndx"]) == (b["value"], b["size"], b["ndx"]),
                        "rindex is the same body as strrchr: same address and size")
            self.expect(a["size"] > 0, "the function has a size")

        for name in EMPTY_SECTIONS:
            s = self.sections.get(name)
            self.expect(s is None or s["size"] == 0, f"no state: {name} is empty")
        for name in UNWIND_SECTIONS:
            self.expect(name not in self.sections, f"no unwind tables: {name} is absent")

        code_sections = {n for n, s in self.sections.items() if s["flags"] & elf.SHF_EXECINSTR}
        if self.form == "library":
            for r in self.relocs:
                if r["section"] in code_sections:
                    self.expect(r["type"] in PC_RELATIVE,
                                f"code needs no patching where it loads: {r['type']} "
                                f"against {r['symbol']} at {r['section']}+{r['offset']:#x}")
        else:
            for name in GOT_SECTIONS:
                self.expect(name not in self.sections, f"no GOT: {name} is absent")
            for r in self.relocs:
                self.expect("GOT" not in r["type"] and r["symbol"].split("+")[0] not in GOT_SYMBOLS,
                            f"no GOT: {r['type']} against {r['symbol']} "
                            f"at {r['section']}+{r['offset']:#x}")

        self.check_assert_call(code_sections)
        if a:
            self.check_byte_loads(a)
        return self.broken

    def check_assert_call(self, code_sections):
        """One call to kern_assert, with CR bit 6 clear: no FP arguments."""
        calls = [r for r in self.relocs
                 if r["section"] in code_sections and r["symbol"].split("+")[0] == self.prefix + "kern_assert"]
        self.expect(len(calls) == 1, f"one call of {self.prefix}kern_assert, found {len(calls)}")
        for call in calls:
            insns = self.code.get(call["section"], [])
            at = [i for i, insn in enumerate(insns) if insn[0] == call["offset"]]
            if not at:
                self.expect(False, "the call to kern_assert is found in the code")
                continue
            cleared = False
            for offset, insn in reversed(insns[:at[0]]):
                if isinstance(insn, Unknown):
                    break
                if insn.name == "crxor" and insn.rt == insn.ra == insn.rb == 6:  # crclr 6
                    cleared = True
                    break
                if insn.is_branch or touches_cr1(insn):
                    break
            self.expect(cleared, "the variadic call clears CR bit 6 (no FP arguments)")

    def check_byte_loads(self, fn):
        """The exported function reads memory only a byte at a time, but
        for its stack frame (addressed through r1, where no string lies)."""
        section = [n for n, s in self.sections.items() if s["index"] == fn["ndx"]]
        insns = self.code.get(section[0], []) if section else []
        body = [i for i in insns if fn["value"] <= i[0] < fn["value"] + fn["size"]]
        self.expect(body, "the function's code is found in the object")
        unknown = [f"{o:#x}: {i}" for o, i in body if isinstance(i, Unknown)]
        self.expect(not unknown, f"every instruction is one the decoder knows, found {unknown}")
        wide = sorted({str(i) for _, i in body
                       if not isinstance(i, Unknown) and reads_data(i) and i.access.size != 1})
        self.expect(not wide, f"the string is read a byte at a time, found loads {wide}")


def touches_cr1(insn):
    """Whether an instruction may write CR field 1, which holds bit 6."""
    if insn.name in ("cmp", "cmpl", "cmpi", "cmpli", "mcrf"):
        return insn.crf == 1
    if insn.name.startswith("cr"):
        return 4 <= insn.rt < 8
    return insn.name == "mtcrf"


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--readelf", required=True)
    ap.add_argument("--form", choices=("library", "kernel"), required=True)
    ap.add_argument("--prefix", default="", help="the library form's prefix")
    ap.add_argument("object")
    args = ap.parse_args()
    if args.form == "library" and not args.prefix:
        ap.error("the library form takes --prefix")
    prefix = args.prefix if args.form == "library" else ""
    contract = Contract(args.readelf, args.form, prefix, args.object)
    broken = contract.check()
    for promise in broken:
        print(f"{args.object}: broken: {promise}")
    if not broken:
        print(f"{args.object}: the binary contract holds")
    return tally.end(contract.checked - len(broken), len(broken))


if __name__ == "__main__":
    sys.exit(main())
