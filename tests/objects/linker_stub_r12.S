/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The line carried in r12 across the branch into the report's own
 * section: in a program of more than 32 MiB of code, ld sends that branch
 * through a long-branch stub of its own, which sets r12 (and CTR) to the
 * target, and the report passes the stub's word as the line.
 * expect: refused: ld's static program sends the branch at \.text\+0x\w+ through a stub that sets r12 and CTR, and .* reads r12
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lnull
.Lnull:
	li r12, CHECK_LINE
	b .Lreport
.Lend:
	.section .text.unlikely, "ax", @progbits
	.align 2
.Lreport:
	mr r7, r12
	stwu r1, -16(r1)
	mflr r0
	bcl 20, 31, .Lreport_pc
.Lreport_pc:
	stw r30, 8(r1)
	mflr r30
	addis r30, r30, .LCTOC1 - .Lreport_pc@ha
	stw r0, 20(r1)
	addi r30, r30, .LCTOC1 - .Lreport_pc@l
	got2_arguments
	crclr 6
	bl NAME(kern_assert) + 32768@plt
	report_leave r30
