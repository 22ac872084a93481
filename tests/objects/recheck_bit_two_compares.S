/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * GCC's scan, with the first loop's exit on a match (beq cr7) moved one
 * word back, onto the beq that closes the loop over a run of matches
 * (.Lrun_test): that beq tests CR0, which the first loop's cmpwi of the
 * byte before left clear, so that it falls through as the exit did. The
 * head there is reached with CR0 from two compares: CR0.EQ implies that
 * the byte is a match on one way and is clear on the other, and only that
 * side of the relation holds on both.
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
	cmpwi r4, 0
	lbz r9, 0(r3)
	bne .Lfirst_test
	cmpwi r9, 0
	beqlr
.Lzero:
	lbzu r9, 1(r3)
	cmpwi r9, 0
	bne .Lzero
	blr
.Lfirst:
	lbzu r9, 1(r3)
	beq cr7, .Lrun_test
.Lfirst_test:
	cmpwi r9, 0
	cmplw cr7, r4, r9
	bne .Lfirst
	li r3, 0
	blr
.Lmatch:
	cmplw r9, r4
	bne .Lafter
.Lrun:
	lbzu r9, 1(r3)
	cmplw r9, r4
.Lrun_test:
	beq .Lrun
.Lafter:
	cmpwi r9, 0
	beq .Lend_at
	cmplw r4, r9
	addi r10, r3, 1
	lbz r9, 1(r3)
	mr r3, r10
	bne .Lnext_test
	b .Lmatch
.Lnext:
	lbzu r9, 1(r3)
	beq cr7, .Lafter
.Lnext_test:
	cmpwi r9, 0
	cmplw cr7, r4, r9
	bne .Lnext
	addi r3, r10, -2
	blr
.Lend_at:
	addi r3, r3, -1
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
