# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Reading and reasoning about 32-bit big-endian PowerPC code, in layers,
each importing only those below it:

1. elf        an ELF object's or program's sections, symbols, relocations
2. decode     instruction words into operations and operands (the one decoder)
3. semantics  what each operation does to the machine, as z3 terms
4. run        symbolic paths over those terms: forking, merging, relocations
   unicorn_check, beside 4: the semantics run against qemu's (Unicorn)
5. prove      the questions: strrchr's result, reads, convention, null path

tools/powerpc.py (the traced and timed runs) sits beside layer 4 and uses
layers 1 and 2.
"""
