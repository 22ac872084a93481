/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null report pops its frame only down to the word where it saved
 * r30, and pushes a second frame from there: at the call, the word at r1
 * is that r1, so the chain runs through the saved r30, not to the
 * caller's frame.
 * expect: violated: the back chain
 * methods: null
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
	cmpwi r6, 0
	beq .Ldone
	lbzu r6, 1(r3)
	b .Lloop
.Ldone:
	mr r3, r5
	blr
.Lnull:
	stwu r1, -32(r1)
	mflr r0
	bcl 20, 31, .Lpc
.Lpc:
	li r7, CHECK_LINE
	stw r30, 24(r1)
	mflr r30
	addis r30, r30, .LCTOC1 - .Lpc@ha
	stw r0, 36(r1)
	addi r30, r30, .LCTOC1 - .Lpc@l
	addi r1, r1, 24
	stwu r1, -24(r1)
	lwz r3, .Lgot_format - .LCTOC1(r30)
	lwz r4, .Lgot_qualifier - .LCTOC1(r30)
	lwz r5, .Lgot_condition - .LCTOC1(r30)
	lwz r6, .Lgot_file - .LCTOC1(r30)
	crclr 6
	bl NAME(kern_assert) + 32768@plt
	addi r1, r1, 24
	lwz r0, 12(r1)
	lwz r30, 0(r1)
	li r3, 0
	addi r1, r1, 8
	mtlr r0
	blr
.Lend:
