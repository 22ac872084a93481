/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop in r28 to r31, which it saves with SAVE and restores with
 * RESTORE (an object defines both before it includes this) in a frame of
 * 32 bytes, as GCC's -Os saves them with stmw; with a cache touch of the
 * string and a sync before the loop, which change nothing.
 */
#include "shape.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	beq .Lnull
	stwu r1, -32(r1)
	SAVE
	dcbt 0, r3
	dcbtst r1, r3
	sync
	clrlwi r31, r4, 24
	mr r30, r3
	li r29, 0
.Lloop:
	lbz r28, 0(r30)
	cmplw r28, r31
	bne .Lnot
	mr r29, r30
.Lnot:
	cmpwi r28, 0
	addi r30, r30, 1
	bne .Lloop
	mr r3, r29
	RESTORE
	addi r1, r1, 32
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
