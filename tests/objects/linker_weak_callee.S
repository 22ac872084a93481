/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The report's call of kern_assert through a weak reference: a program
 * that lacks kern_assert links silently, and the call goes to address 0.
 * expect: refused: the linker's picture differs at zelkns_kern_assert: ld's program against the shared library without kern_assert links: the object's reference is weak
 * symbols: unchecked
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.weak NAME(kern_assert)
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	stwu r1, -16(r1)
	mflr r0
	bcl 20, 31, .Lreport_pc
.Lreport_pc:
	li r7, CHECK_LINE
	stw r30, 8(r1)
	mflr r30
	addis r30, r30, .LCTOC1 - .Lreport_pc@ha
	stw r0, 20(r1)
	addi r30, r30, .LCTOC1 - .Lreport_pc@l
	got2_arguments
	crclr 6
	bl NAME(kern_assert) + 32768@plt
	report_leave r30
.Lend:
