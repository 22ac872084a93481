/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A trap that may trap (tweq, TO 4) in the loop: the proof does not model
 * it, and every method refuses it by name, whatever it would do, never as
 * a claim violated.
 * expect: refused: an instruction not modelled: tw at \.text\+0x18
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
.Lloop:
	lbz r6, 0(r3)
	cmplw r6, r4
	tweq r6, r3
	bne .Lnot
	mr r5, r3
.Lnot:
	cmpwi r6, 0
	addi r3, r3, 1
	bne .Lloop
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
