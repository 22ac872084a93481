/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The strings in a mergeable section of 4-byte entries, not of strings:
 * ld merges equal words, wherever they fall in the strings.
 * expect: refused: a string at \.rodata\.cst4\+0x0, in a mergeable section of 4-byte entries
 * linker: unchecked
 */
#include "shape.h"
#include "plain.h"
	.section .rodata.cst4,"aM",@progbits,4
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
