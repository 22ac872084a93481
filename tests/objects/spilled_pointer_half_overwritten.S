/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * p spilled to the frame, its low half overwritten by ch's, and the word
 * loaded back as the pointer: the word's bytes come from two values, and
 * it is neither of them.
 * expect: violated: the address of byte k
 */
#include "shape.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq .Lnull
	stwu r1, -16(r1)
	stw r3, 8(r1)
	sth r4, 10(r1)
	lwz r3, 8(r1)
	addi r1, r1, 16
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
