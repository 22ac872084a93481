/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop with R_PPC_NONE entries, on a word of code and on a word
 * of .got2, against kern_assert: ld applies nothing of them.
 * expect: proved
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.reloc .Lgot_format, R_PPC_NONE, NAME(kern_assert)
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
	.reloc .Lnull, R_PPC_NONE, NAME(kern_assert)
.Lnull:
	b .Lreport
.Lend:
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
