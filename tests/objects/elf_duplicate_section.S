/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Two sections named .text, rindex in the first and strrchr in the
 * second, each at offset 0 with the same size: ld links both, and rindex,
 * whose copy returns p when ch is not found, is wrong; one keyed by name
 * would run the second's code for both.
 * expect: refused: two sections named \.text
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.section .text,"ax",@progbits,unique,1
	.align 2
	.globl NAME(rindex); .type NAME(rindex), @function; .size NAME(rindex), .Lend - NAME(strrchr)
NAME(rindex):
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq .Lnull_rindex
	mr r5, r3
	lbz r6, 0(r3)
.Lloop_rindex:
	cmplw r6, r4
	bne .Lnot_rindex
	mr r5, r3
.Lnot_rindex:
	cmpwi cr7, r6, 0
	beq cr7, .Ldone_rindex
	lbzu r6, 1(r3)
	b .Lloop_rindex
.Ldone_rindex:
	mr r3, r5
	blr
.Lnull_rindex:
	b .Lreport
	.section .text,"ax",@progbits,unique,2
	.align 2
	.globl NAME(strrchr); .type NAME(strrchr), @function; .size NAME(strrchr), .Lend - NAME(strrchr)
NAME(strrchr):
	plain_scan
.Lnull:
	b .Lreport
.Lend:
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
