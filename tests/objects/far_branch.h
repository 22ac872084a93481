/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null check's branch into the report's section, .text.unlikely, with
 * the line carried across it by SET and taken into r7 by GET (an object
 * defines both before it includes this). ld reaches a section too far
 * for the branch through a stub of its own, which sets r12 and CTR, and r0
 * in a shared library or PIE: the line that kern_assert gets is the stub's.
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lnull
.Lnull:
	SET
	b .Lreport
.Lend:
	.section .text.unlikely, "ax", @progbits
	.align 2
.Lreport:
	GET
	stwu r1, -16(r1)
	mflr r0
	bcl 20, 31, .Lpc
.Lpc:
	stw r30, 8(r1)
	mflr r30
	addis r30, r30, .LCTOC1 - .Lpc@ha
	stw r0, 20(r1)
	addi r30, r30, .LCTOC1 - .Lpc@l
	got2_arguments
	crclr 6
	bl NAME(kern_assert) + 32768@plt
	report_leave r30
