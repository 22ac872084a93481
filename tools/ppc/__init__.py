# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""Reading and reasoning about 32-bit big-endian PowerPC code, in layers,
each importing only those below it:

1. elf        an ELF object's or program's sections, symbols, relocations
2. decode     instruction words into operations and operands (the one decoder)
3. semantics  what each operation does to the machine, as z3 terms
   contract, beside 3: the routine's claims, one table by key (CLAIMS) with
   their words and the methods that make them, and the entry state, as terms
4. the object loaded and run, symbolically:
   image        the sections placed, the code decoded, the reads of code and data
   tables       ld's GOT and PLT entries, and the halves of their offsets ld fills in
   relocations  a table from each relocation type to what ld makes of it (S, A, P)
   cfg          the control-flow graph: successors, reached sections, loop heads
   run          the section policy, Program (the object, over those four), and
                symbolic paths over the semantics' terms: forking, merging
   unicorn_check, beside 4: the semantics run against qemu's (Unicorn)
   concrete, runner_check, beside 4: the object run on concrete inputs
   linked, beside 4: the proof's picture of the object against the target's ld
5. prove      the questions: strrchr's result, reads, convention, null path
   report, prove_command: tools/prove's output and its command line
   status, apart: tools/prove's exit statuses, importing nothing

tools/powerpc.py (the traced and timed runs) sits beside layer 4 and uses
layers 1 and 2.
"""
