/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The scan reads the search byte through a pointer to its stack slot,
 * which it keeps in its frame and reloads, as an out-of-line closure's
 * code does: each reloaded pointer is the bytes of r1+8 put together
 * again, a stack address that z3 does not fold.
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
	stwu r1, -32(r1)
	addi r9, r1, 8
	stw r9, 12(r1)
	lwz r9, 12(r1)
	stw r4, 0(r9)
	li r5, 0
	lbz r6, 0(r3)
.Lloop:
	lwz r9, 12(r1)
	lwz r7, 0(r9)
	cmplw r6, r7
	bne .Lnot
	mr r5, r3
.Lnot:
	cmpwi r6, 0
	beq .Ldone
	lbzu r6, 1(r3)
	b .Lloop
.Ldone:
	mr r3, r5
	addi r1, r1, 32
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
