/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The loop's state in its frame, as -O0 keeps it: s at 8(r1), the latest
 * match at 12(r1) and the byte at 16(r1), each reloaded and stored again
 * at each pass; the byte's slot is stored first in the loop's body, so
 * that the loop head is reached with it stored and without. STEP is what
 * a pass adds to s (1); ENTER, if an object defines it, comes before the
 * loop, and PEEK first in its body.
 */
#include "shape.h"
#ifndef STEP
#define STEP 1
#endif
#ifndef ENTER
#define ENTER
#endif
#ifndef PEEK
#define PEEK
#endif
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq .Lnull
	stwu r1, -32(r1)
	stw r3, 8(r1)
	li r5, 0
	stw r5, 12(r1)
	ENTER
.Lloop:
	PEEK
	lwz r9, 8(r1)
	lbz r6, 0(r9)
	stw r6, 16(r1)
	cmplw r6, r4
	bne .Lnot
	stw r9, 12(r1)
.Lnot:
	addi r9, r9, STEP
	stw r9, 8(r1)
	lwz r6, 16(r1)
	cmpwi r6, 0
	bne .Lloop
	lwz r3, 12(r1)
	addi r1, r1, 32
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
