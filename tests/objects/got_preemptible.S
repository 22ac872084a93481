/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The -fpic report with the format's GOT entry that of a global symbol that
 * the object exports: in a shared library ld leaves that entry to the
 * dynamic linker (R_PPC_GLOB_DAT), which binds it to a program's own
 * definition of the name where there is one, not to this format.
 * expect: refused: ld's GOT entry of zelkns_format, 0x[0-9a-f]+: the proof has [0-9a-f]+, ld's shared library
 * symbols: unchecked
 * methods: null
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.globl NAME(format)
	.type NAME(format), @object
	.set NAME(format), .Lformat
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_enter r30, _GLOBAL_OFFSET_TABLE_, 0
	lwz r3, NAME(format)@got(r30)
	lwz r4, .Lqualifier@got(r30)
	lwz r5, .Lcondition@got(r30)
	lwz r6, .Lfile@got(r30)
	crclr 6
	bl NAME(kern_assert)@plt
	report_leave r30
.Lend:
