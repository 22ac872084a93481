/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The strings in .data, which any code of the program may write before
 * the report reads them.
 * expect: refused: a string at \.data\+0x0, in a writable section
 */
#include "shape.h"
#include "plain.h"
	.section .data,"aw",@progbits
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
	.long .Lqualifier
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
