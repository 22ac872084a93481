/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null path in two frames, as clang makes it: the body saves LR in the
 * caller's LR save word, pushes its frame and calls the report, which
 * saves its LR in its own frame and the line in the body's LR save word: a
 * backtrace in kern_assert returns from the report to the line (0x37).
 * expect: violated: return addresses in the LR save words at the call
 * methods: null
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lnull
.Lnull:
	mflr r0
	stw r0, 4(r1)
	stwu r1, -16(r1)
	bl .Lreport
	addi r1, r1, 16
	lwz r0, 4(r1)
	mtlr r0
	li r3, 0
	blr
.Lreport:
	li r7, CHECK_LINE
	stw r7, 4(r1)
	stwu r1, -16(r1)
	mflr r0
	bcl 20, 31, .Lpc
.Lpc:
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
	addi r1, r1, 16
	mtlr r0
	blr
.Lend:
