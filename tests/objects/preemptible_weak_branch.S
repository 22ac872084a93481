/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The loop's branch back to a weak symbol that the object exports: a
 * program or library that defines the same name takes the branch over, as
 * it does a global one.
 * expect: violated: no branch to a preemptible symbol
 * symbols: unchecked
 * linker: unchecked
 * methods: inductive bounded
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq .Lreport
	li r5, 0
	lbz r6, 0(r3)
	.weak NAME(strrchr_loop)
NAME(strrchr_loop):
	cmplw r6, r4
	bne .Lnext
	mr r5, r3
.Lnext:
	cmpwi r6, 0
	beq .Ldone
	lbzu r6, 1(r3)
	b NAME(strrchr_loop)
.Ldone:
	mr r3, r5
	blr
.Lreport:
	report_pic
.Lend:
