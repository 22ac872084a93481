/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The loop's branch back to the test of the first byte, a beq on CR0 that
 * the loop's own compare of the next byte has settled: on the way back
 * CR0.EQ is clear, since the byte is not the terminator. The loop head is
 * that beq, and only the fact that CR0.EQ is (r6 = 0) there proves it.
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
	lbz r6, 0(r3)
	cmpwi r6, 0
.Lretest:
	beq .Ldone
	cmplw cr7, r6, r4
	bne cr7, .Lnot
	mr r5, r3
.Lnot:
	lbzu r6, 1(r3)
	cmpwi r6, 0
	bne .Lretest
.Ldone:
	cmplw cr7, r6, r4
	bne cr7, .Lresult
	mr r5, r3
.Lresult:
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
