/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The format in .ctors, whose words ld's startup code calls, each as a
 * constructor: the program jumps into the format's bytes before main.
 * expect: refused: data in section \.ctors, which ld does not link as the program's own data
 */
#include "shape.h"
#include "plain.h"
	.section .ctors,"a",@progbits
	.align 2
.Lformat:
	.string "kernel %sassertion \"%s\" failed: file \"%s\", line %d "
	.section .rodata.str1.4,"aMS",@progbits,1
	.align 2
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
