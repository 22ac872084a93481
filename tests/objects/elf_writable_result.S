/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null result read from .data, from a word that the object exports:
 * the file holds 0 there, but any code of the program may have written it.
 * expect: violated: a null result
 * symbols: unchecked
 * linker: unchecked
 * methods: null
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.data
	.align 2
	.globl NAME(null_result); .type NAME(null_result), @object; .size NAME(null_result), 4
NAME(null_result):
	.long 0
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
	li r7, CHECK_LINE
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
	lis r3, NAME(null_result)@ha
	lwz r3, NAME(null_result)@l(r3)
	addi r1, r1, 16
	mtlr r0
	blr
