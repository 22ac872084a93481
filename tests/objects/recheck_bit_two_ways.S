/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * For ch 0, the scan to the terminator as clang makes it, with its loop's
 * branch back to the beqlr before the loop: the loop head is that beqlr,
 * reached once with CR0 from the compare of r6, the first byte, and then
 * with CR0 from the compare of r4, the byte just loaded, clear. Only a
 * fact of the bit over the latest byte read, that CR0.EQ goes with
 * zext(b) = 0 both ways, proves it.
 * expect: proved
 */
#include "shape.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	beq .Lnull
	lbz r6, 0(r3)
	andi. r4, r4, 255
	beq .Lzero
	li r5, 0
.Lloop:
	cmplw cr7, r6, r4
	bne cr7, .Lnot
	mr r5, r3
.Lnot:
	cmpwi cr7, r6, 0
	beq cr7, .Ldone
	lbzu r6, 1(r3)
	b .Lloop
.Ldone:
	mr r3, r5
	blr
.Lzero:
	cmplwi r6, 0
.Lretest:
	beqlr
	lbzu r4, 1(r3)
	cmplwi r4, 0
	bne .Lretest
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
