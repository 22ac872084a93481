/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop with its end test after the next byte's load: it reads
 * the byte after the terminator.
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
	lbz r6, 0(r3)
.Lloop:
	cmplw r6, r4
	bne .Lnot
	mr r5, r3
.Lnot:
	cmpwi cr7, r6, 0
	lbzu r6, 1(r3)
	bne cr7, .Lloop
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
