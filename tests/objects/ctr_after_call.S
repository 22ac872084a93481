/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null report counts CTR down to its return with bdnzlr, as if CTR
 * held the 2 that it set before the call of kern_assert: the callee may
 * leave CTR 1, and then the report falls through to a result of 1.
 * expect: violated: a null result
 * methods: null
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_enter r30, .LCTOC1, 0
	got2_arguments
	li r0, 2
	mtctr r0
	crclr 6
	bl NAME(kern_assert) + 32768@plt
	lwz r0, 20(r1)
	lwz r30, 8(r1)
	li r3, 0
	addi r1, r1, 16
	mtlr r0
	bdnzlr
	li r3, 1
	blr
.Lend:
