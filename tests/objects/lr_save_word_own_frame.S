/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null report saves LR in its own frame, and leaves the caller's LR
 * save word as its caller's last callee left it: a backtrace in kern_assert
 * returns to whatever that is.
 * expect: violated: return addresses in the LR save words at the call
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
	stwu r1, -16(r1)
	mflr r0
	bcl 20, 31, .Lpc
.Lpc:
	li r7, CHECK_LINE
	stw r30, 8(r1)
	mflr r30
	addis r30, r30, .LCTOC1 - .Lpc@ha
	stw r0, 12(r1)
	addi r30, r30, .LCTOC1 - .Lpc@l
	got2_arguments
	crclr 6
	bl NAME(kern_assert) + 32768@plt
	lwz r0, 12(r1)
	lwz r30, 8(r1)
	li r3, 0
	addi r1, r1, 16
	mtlr r0
	blr
.Lend:
