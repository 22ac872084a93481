/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop, its end test one byte late: it tests the byte before
 * the one just read, so that it reads the byte after the terminator. Its
 * head comes before its first load, as the plain loop's does.
 * expect: violated: only after a non-zero byte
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
	li r7, 1
.Lloop:
	lbz r6, 0(r3)
	cmplw r6, r4
	bne .Lnot
	mr r5, r3
.Lnot:
	cmpwi r7, 0
	mr r7, r6
	addi r3, r3, 1
	bne .Lloop
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
