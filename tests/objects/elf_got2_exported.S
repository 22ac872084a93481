/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * .got2 with a global symbol on its first word: any object of the program
 * may name it and write there, so the format's address that the report
 * loads from it is no longer only what the linker and the loader wrote.
 * expect: violated: the format in r3
 * symbols: unchecked
 * methods: null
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
	.globl NAME(report_table); .type NAME(report_table), @object; .size NAME(report_table), 16
NAME(report_table):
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
