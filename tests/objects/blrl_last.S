/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The return a blrl, the last word of its section: it goes to the
 * caller's LR as a blr does, and sets LR too, which the caller does not
 * keep. Nothing returns to the word after it, which lies outside the
 * section.
 * expect: proved
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	clrlwi r4, r4, 24
	bne .Lscan
	b .Lreport
.Lscan:
	li r5, 0
.Lloop:
	lbz r6, 0(r3)
	cmplw r6, r4
	bne .Lnot
	mr r5, r3
.Lnot:
	cmpwi r6, 0
	addi r3, r3, 1
	bne .Lloop
	mr r3, r5
	blrl
.Lend:
	.section .text.unlikely, "ax", @progbits
	.align 2
.Lreport:
	report_pic
