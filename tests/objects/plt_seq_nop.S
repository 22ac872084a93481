/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The line's li marked as part of an inline PLT call (R_PPC_PLTSEQ): ld
 * makes it a nop where it makes the call direct, in a static link.
 * expect: violated: the line [0-9]+
 * methods: null
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_enter r30, .LCTOC1, 0
	got2_arguments
	li r7, 0
	li r7, CHECK_LINE
	.reloc .-4, R_PPC_PLTSEQ, NAME(kern_assert) + 32768
	inline_plt 32768
	report_leave r30
.Lend:
