/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop: one byte a pass, its address kept at each match; the
 * null report out of line, reached by a branch.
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
