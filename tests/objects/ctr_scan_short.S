/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The loop of ctr_scan counted from 16 in CTR: a string of 16 bytes or
 * more ends the loop before its terminator, which the run of the
 * counterexample shows.
 * expect: violated: every byte up to the terminator read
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
	li r0, 16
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
