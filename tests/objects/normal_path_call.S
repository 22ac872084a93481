/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The normal path calls the scan, local code of the routine, as GCC
 * -O0 calls a lambda out of line: the routine calls nothing on that path.
 * expect: violated: calls nothing
 * methods: inductive bounded
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	mflr r0
	stwu r1, -16(r1)
	stw r0, 20(r1)
	bl .Lscan
	lwz r0, 20(r1)
	addi r1, r1, 16
	mtlr r0
	blr
.Lscan:
	scan .Lreport
.Lreport:
	report_pic
.Lend:
