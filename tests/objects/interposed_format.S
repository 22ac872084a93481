/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The format exported under a global name of its own and reached through
 * .got2 by that name: in a shared library the word is the dynamic
 * linker's, bound to any other definition of the name, so a program that
 * defines it passes its own text. Every rule of the reader and the
 * contract takes the file's word; the linker's picture alone shows it.
 * expect: refused: the linker's picture differs at \.got2\+0x0
 * symbols: unchecked
 */
#include "shape.h"
	strings_section
	.globl NAME(kern_format); .type NAME(kern_format), @object
	.size NAME(kern_format), .Lqualifier - NAME(kern_format)
NAME(kern_format):
	report_texts
	report_table format=NAME(kern_format)
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq .Lnull
	li r5, 0
.Lloop:
	lbz r6, 0(r3)
	cmplw r6, r4
	bne .Lnot
	mr r5, r3
.Lnot:
	cmpwi r6, 0
	addi r3, r3, 1
	bne .Lloop
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
