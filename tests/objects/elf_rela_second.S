/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A second relocation section for .text: ld applies only the first, in
 * which the null branch has no relocation and stays "b .", a loop; the
 * second, made from .text.patch's, makes it a branch to the report.
 * edit: set .rela.text.patch info .text
 * expect: refused: relocation section \.rela\.text\.patch is a second one for \.text
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b .
	b .Lreport  /* never reached: it gives .text its own relocation section */
.Lend:
	.section .text.patch,"ax",@progbits
	.align 2
	.space .Lnull - NAME(strrchr)
	b .Lreport
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
