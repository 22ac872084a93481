/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The scan keeps each match in the caller's LR save word as well, which
 * it never reads: a backtrace taken during the scan (a profiler's signal)
 * reads the match as the routine's return address.
 * expect: violated: only the entry LR in the caller's LR save word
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
	li r5, 0
	lbz r6, 0(r3)
.Lloop:
	cmplw r6, r4
	bne .Lnot
	mr r5, r3
	stw r5, 4(r1)
.Lnot:
	cmpwi r6, 0
	beq .Ldone
	lbzu r6, 1(r3)
	b .Lloop
.Ldone:
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
