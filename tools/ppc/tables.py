# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Layer 4, the linker's tables: the GOT entries that -fpic code reads
through _GLOBAL_OFFSET_TABLE_, the PLT entries of inline PLT calls
(-fno-plt, -mlongcall), and the halves of their offsets that ld chooses
and writes into the instructions (Halves); whether ld made each inline
PLT call direct; and the words of those entries that a run reads. None of
it is a section of the object: ld makes it, and the linker check
(linked.py) holds it to what ld made, through the public methods below."""
import z3

from ppc import elf as elfmod
from ppc.image import ADDRESS_TABLE, Refused, Located
from ppc.semantics import bv

GOT = "_GLOBAL_OFFSET_TABLE_"
# The fields of a GOT entry's offset from _GLOBAL_OFFSET_TABLE_ (-fpic): GOT16
# is the whole of it, a signed 16-bit field that ld checks.
GOT16 = {"R_PPC_GOT16", "R_PPC_GOT16_LO", "R_PPC_GOT16_HI", "R_PPC_GOT16_HA"}
# The relocations of inline PLT calls' 16-bit fields.
PLT16 = {"R_PPC_PLT16_LO", "R_PPC_PLT16_HI", "R_PPC_PLT16_HA"}


def hi(v):
    return z3.Extract(31, 16, v)


class Halves:
    """A 32-bit offset that ld chooses, held as the two 16-bit fields that
    address it (the high half adjusted, and the low half, sign-extended),
    so that a field is a variable and their sum the offset itself."""

    def __init__(self, name):
        self.ha, self.lo = z3.BitVec(f"{name}.ha", 16), z3.BitVec(f"{name}.lo", 16)
        self.value = z3.Concat(self.ha, bv(0, 16)) + z3.SignExt(16, self.lo)

    def field(self, kind):
        if kind.endswith("_HA"):
            return self.ha
        if kind.endswith("_LO"):
            return self.lo
        return z3.simplify(hi(self.value))


class Tables:
    """ld's tables for one object's image: `got` (a GOT16 symbol's key ->
    (its entry's offset from _GLOBAL_OFFSET_TABLE_ as Halves, its word)),
    `plt` ((a PLT16 callee, the GOT pointer's addend) -> (its entry's
    address as Halves, its word)) and `directs` (a PLT16 callee -> the
    Boolean "ld made its calls direct"). Their facts go to the image's
    assumptions. linked.py reads them through halves(), direct_choices(),
    names_got(), has_plt(), pic_plt16() and global_offset_table()."""

    def __init__(self, image):
        self.image = image
        self.assumptions = image.assumptions
        self.got = {}
        self.plt = {}
        self.directs = {}

    # -- what the linker check reads

    def halves(self):
        """Every Halves that ld fills in: the GOT entries' offsets and the PLT entries'."""
        return [h for h, _ in list(self.got.values()) + list(self.plt.values())]

    def direct_choices(self):
        """The callee of each inline PLT call -> the Boolean "ld made its calls direct"."""
        return dict(self.directs)

    def names_got(self):
        """Whether the object reads through _GLOBAL_OFFSET_TABLE_: it names
        it, or a GOT entry counts from it."""
        return GOT in self.image.externals or bool(self.got)

    def has_plt(self):
        return bool(self.plt)

    def got_pointer(self, addend):
        """What ld's PLT code for a shared library or PIE reads r30 as, for
        a PLT relocation's addend: this object's .got2 plus the addend from
        0x8000 up (-fPIC), else _GLOBAL_OFFSET_TABLE_ (-fpic)."""
        if addend >= 0x8000:
            if ADDRESS_TABLE not in self.image.base:
                raise Refused(f"a PLT relocation with addend {addend:#x}, which locates a .got2 "
                              "that the object does not have")
            return self.image.base[ADDRESS_TABLE] + addend
        return self.global_offset_table()

    def global_offset_table(self):
        sym = next((s for s in self.image.elf.symbols if s.name == GOT), None)
        if sym is not None and sym.shndx != elfmod.SHN_UNDEF:
            raise Refused(f"the object defines {GOT}, which ld makes")
        if GOT not in self.image.externals:
            self.image.externals[GOT] = z3.BitVec(f"{GOT}@", 32)
        return self.image.externals[GOT]

    def link(self):
        """What ld makes of its tables: each GOT entry a word of its own,
        each PLT entry a word."""
        offsets = [o.value for o, _ in self.got.values()]
        for i, o in enumerate(offsets):
            self.assumptions.append(o & 3 == 0)
            self.assumptions += [o != other for other in offsets[i + 1:]]
        for (name, addend), (o, _) in self.plt.items():
            self.assumptions.append(self._plt_base(name, addend) + o.value & 3 == 0)

    def _plt_base(self, name, addend):
        """What a PLT entry's Halves count from: the GOT pointer in the
        PIC form, else 0."""
        return self.got_pointer(addend) if self.pic_plt16() else bv(0)

    def got_entry(self, sym, kind):
        """A GOT16 field (`kind` its relocation type) of the symbol's GOT
        entry, whose offset from _GLOBAL_OFFSET_TABLE_ ld chooses; ld's
        word there holds the symbol's address."""
        key = (sym.name, sym.shndx, sym.value)
        if key not in self.got:
            self.got[key] = Halves(f"got.{sym.name}"), self.image.symbol_address(sym)
        offset = self.got[key][0]
        if kind == "R_PPC_GOT16":
            # A signed 16-bit field: ld refuses an entry beyond it.
            self.assumptions.append(offset.ha == 0)
            return offset.lo
        return offset.field(kind)

    def plt_entry(self, sym, addend):
        """A PLT entry's address from the GOT pointer that `addend` names
        (ld makes one entry for each), as Halves; its word holds the
        callee's address once the dynamic linker has bound it."""
        if sym.shndx != elfmod.SHN_UNDEF:
            raise Refused(f"a PLT16 relocation against {sym.name}, which the object defines")
        key = (sym.name, addend if addend >= 0x8000 else 0)
        if key not in self.plt:
            self.plt[key] = Halves(f"plt.{sym.name}.{addend:x}"), self.image.symbol_address(sym)
            self.directs.setdefault(sym.name, z3.Bool(f"direct.{sym.name}"))
        return self.plt[key][0]

    def external_at(self, solver, facts, target):
        """The undefined function that a branch to `target` calls under
        `facts` (its symbol's address, as the object's address table holds
        it or its @ha and @l halves build it, with the low two bits that a
        branch drops cleared: a function is made of words), or None."""
        for name, address in self.image.externals.items():
            address = z3.simplify(address & bv(~3))
            if name != GOT and (target.eq(address) or solver.valid(facts, target == address)):
                return name
        return None

    def table_entries(self):
        """Each entry of ld's tables that the proof reads: (its address, its
        word, "GOT" or "PLT", the symbol's name)."""
        got = self.global_offset_table() if self.got else None
        return [(got + o.value, w, "GOT", key[0]) for key, (o, w) in self.got.items()] + \
            [(self._plt_base(name, a) + o.value, w, "PLT", name)
             for (name, a), (o, w) in self.plt.items()]

    def table_word(self, facts, address, size, solver):
        """The word of a GOT or PLT entry that `address` names under
        `facts`, or None: ld's tables are no section of the object."""
        entries = self.table_entries()
        if not entries:
            return None
        model = solver.model(facts)
        for at, word, _, _ in entries:
            if model is not None and z3.is_true(model.eval(address == at, model_completion=True)) \
                    and solver.valid(facts, address == at):
                if size != 4:
                    raise Refused(f"a read of {size} bytes of a word that ld makes (GOT or PLT)")
                return word
        return None

    def pic_plt16(self):
        """Whether the object's PLT16 fields are the PIC form's, added to the
        GOT pointer (addis rT,rA,x@plt@ha with rA not 0), or the absolute
        form's (lis): decided by its high halves, else its low ones. Those
        of a call of the object's own, which ld makes nops, do not count."""
        if not hasattr(self, "_plt16_form"):
            forms = {}
            for r in self.image.elf.relocations:
                loc = self.image.code.get((r.section, r.offset & ~3))
                if r.type in PLT16 and isinstance(loc, Located) and loc.made is None:
                    forms.setdefault(r.type == "R_PPC_PLT16_LO", set()).add(loc.insn.ra != 0)
            form = forms.get(False) or forms.get(True)
            if not form:
                raise Refused("an inline PLT call with no PLT16 relocation")
            if len(form) != 1:
                raise Refused("PLT16 relocations of both the PIC form and the absolute form")
            self._plt16_form = form.pop()
        return self._plt16_form
