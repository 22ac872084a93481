/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The qualifier "" taken as the format's own terminator, inside one of
 * the mergeable strings rather than at the start of one.
 * expect: refused: a string at \.rodata\.str1\.4\+0x\w+, not at the start of one of the section's mergeable strings
 */
#include "shape.h"
#include "plain.h"
	.section .rodata.str1.4,"aMS",@progbits,1
	.align 2
.Lformat:
	.string "kernel %sassertion \"%s\" failed: file \"%s\", line %d "
.Lqualifier:
	.string ""
.Lcondition:
	.string "p != ((void *)0)"
.Lfile:
	.string CHECK_FILE
	.section .got2,"aw"
	.align 2
.LCTOC1 = . + 32768
.Lgot_format:
	.long .Lformat
.Lgot_qualifier:
	.long .Lqualifier - 1
.Lgot_condition:
	.long .Lcondition
.Lgot_file:
	.long .Lfile
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b .Lreport
.Lend:
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
