/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop, right, with its pointer kept 7 bytes ahead of the byte
 * that it reads (p+k+7), which no candidate fact of a loop head states:
 * the inductive proof's counterexample is a state that no run reaches,
 * and a run of the object from it keeps every claim. The proof says that
 * its invariant is too weak, never that a claim is violated; the bounded
 * proof proves it.
 * expect: refused: the invariant at \.text\+0x14 is too weak: the counterexample does not reproduce on a run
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
	addi r7, r3, 7
.Lloop:
	lbz r6, -7(r7)
	cmplw r6, r4
	bne .Lnot
	addi r5, r7, -7
.Lnot:
	cmpwi r6, 0
	addi r7, r7, 1
	bne .Lloop
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
