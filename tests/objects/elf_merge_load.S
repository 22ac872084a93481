/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The line loaded from a mergeable section of 4-byte constants, whose
 * entries ld merges with other objects' equal ones: a load from there is
 * not read as a constant of this file.
 * expect: refused: a read of 4 bytes at \.rodata\.cst4\+0x0, a mergeable section
 * methods: null
 * linker: unchecked
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.section .rodata.cst4,"aM",@progbits,4
	.align 2
.Lline:
	.long CHECK_LINE
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b .Lreport
.Lend:
	.section .text.unlikely,"ax",@progbits
	.align 2
.Lreport:
	stwu r1, -16(r1)
	mflr r0
	bcl 20, 31, .Lreport_pc
.Lreport_pc:
	lis r7, .Lline@ha
	lwz r7, .Lline@l(r7)
	stw r30, 8(r1)
	mflr r30
	addis r30, r30, .LCTOC1 - .Lreport_pc@ha
	stw r0, 20(r1)
	addi r30, r30, .LCTOC1 - .Lreport_pc@l
	lwz r3, .Lgot_format - .LCTOC1(r30)
	lwz r4, .Lgot_qualifier - .LCTOC1(r30)
	lwz r5, .Lgot_condition - .LCTOC1(r30)
	lwz r6, .Lgot_file - .LCTOC1(r30)
	crclr 6
	bl NAME(kern_assert) + 32768@plt
	lwz r0, 20(r1)
	lwz r30, 8(r1)
	li r3, 0
	addi r1, r1, 16
	mtlr r0
	blr
