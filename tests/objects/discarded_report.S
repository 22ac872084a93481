/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A right routine whose report lies in an executable section named
 * .gnu_debuglink, which ld's own script discards: the object links to no
 * program. The reader refuses the section by its name, and ld's own link
 * would refuse the object too.
 * expect: refused: code in section \.gnu_debuglink, which ld does not link
 */
#include "shape.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq .Lnull
	li r5, 0
	lbz r6, 0(r3)
.Lloop:
	cmplw r6, r4
	bne .Lnot
	mr r5, r3
.Lnot:
	cmpwi cr7, r6, 0
	beq cr7, .Ldone
	lbzu r6, 1(r3)
	b .Lloop
.Ldone:
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lend:
	.section .gnu_debuglink,"ax",@progbits
	.align 2
.Lreport:
	report_pic
