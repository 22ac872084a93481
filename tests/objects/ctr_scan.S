/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop counted down in CTR as well: CTR set to 0 counts 2^32
 * passes, more than a string below the top of the address space has
 * bytes, so that bdnz leaves the loop only past a terminator that is not
 * there, and bdnzf eq at the terminator. The proof holds CTR as the count
 * less the bytes read.
 * expect: proved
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
	li r0, 0
	mtctr r0
.Lloop:
	lbz r6, 0(r3)
	cmplw cr7, r6, r4
	bne cr7, .Lnot
	mr r5, r3
.Lnot:
	cmpwi r6, 0
	addi r3, r3, 1
	bdnzf eq, .Lloop
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
