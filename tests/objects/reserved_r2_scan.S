/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The scan keeps the latest match in r2, the thread pointer, and puts r2
 * back from r12 before it returns: r2 is right at the return, but a signal
 * handler that reads its thread's data during the scan reads through the
 * match, or through null.
 * expect: violated: r2 never changed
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
	mr r12, r2
	li r2, 0
	lbz r6, 0(r3)
.Lloop:
	cmplw r6, r4
	bne .Lnot
	mr r2, r3
.Lnot:
	cmpwi r6, 0
	beq .Ldone
	lbzu r6, 1(r3)
	b .Lloop
.Ldone:
	mr r3, r2
	mr r2, r12
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
