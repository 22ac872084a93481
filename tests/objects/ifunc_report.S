/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A right routine whose null path branches to the report through a local
 * symbol typed as an indirect function: ld sends that branch through a
 * stub that calls what the report returns at start-up, not to the report.
 * The reader refuses the symbol's type, and ld's own link would show
 * the stub too.
 * expect: refused: symbol report has type GNU_IFUNC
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
	beq cr7, .Ldone
	lbzu r6, 1(r3)
	b .Lloop
.Ldone:
	mr r3, r5
	blr
.Lnull:
	b report
.Lend:
	.type report, @gnu_indirect_function
report:
	report_pic
