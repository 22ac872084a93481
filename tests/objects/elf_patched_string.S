/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The condition in a code section, where an ADDR16_LO relocation patches
 * its third and fourth bytes: ld writes the low half of an address there,
 * and the report prints something else than the file holds.
 * expect: refused: a string at \.text\.condition\+0x0, in a section whose bytes relocations patch
 * methods: null
 * linker: unchecked
 */
#include "shape.h"
#include "plain.h"
	.section .rodata.str1.4,"aMS",@progbits,1
	.align 2
.Lformat:
	.string "kernel %sassertion \"%s\" failed: file \"%s\", line %d "
.Lqualifier:
	.string ""
.Lfile:
	.string CHECK_FILE
	.section .text.condition,"ax",@progbits
	.align 2
.Lcondition:
	.string "p != ((void *)0)"
	.reloc .Lcondition + 2, R_PPC_ADDR16_LO, .Lformat
	.section .got2,"aw"
	.align 2
.LCTOC1 = . + 32768
.Lgot_format:
	.long .Lformat
.Lgot_qualifier:
	.long .Lqualifier
.Lgot_condition:
	.long .Lcondition
.Lgot_file:
	.long .Lfile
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
	li r3, 0
	addi r1, r1, 16
	mtlr r0
	blr
