/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The scan keeps a frame and stores each byte as a halfword over the low
 * half of its back chain word, which its first byte does not cover:
 * a profiler's signal that walks the chain during the scan finds it
 * broken, though the word is never read and the frame is popped right.
 * expect: violated: the back chain
 * methods: inductive bounded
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
	li r5, 0
	lbz r6, 0(r3)
.Lloop:
	sth r6, 2(r1)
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
	addi r1, r1, 16
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
