/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The strings in a section marked SHF_EXCLUDE, which ld leaves out of
 * what it links.
 * expect: refused: section \.rodata\.report has the flags E, which ld treats as its own
 */
#include "shape.h"
#include "plain.h"
	.section .rodata.report,"ae",@progbits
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
