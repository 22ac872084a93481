/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * What the hand-written objects of this folder share: the names behind the
 * prefix (PREFIX, CHECK_LINE and CHECK_FILE come from the command line),
 * and the null report as GCC makes it for position-independent code with
 * the secure PLT: the strings in a mergeable string section, their
 * addresses in .got2, r30 at .got2+0x8000 for the call through the PLT.
 */
#define ZELK_CAT2(a, b) a##b
#define ZELK_CAT(a, b) ZELK_CAT2(a, b)
#define NAME(n) ZELK_CAT(PREFIX, n)

/* Both names on the next word, as one global function of `extent` bytes. */
#define ENTRY(extent) \
	.globl NAME(strrchr); .type NAME(strrchr), @function; .size NAME(strrchr), extent; \
	.globl NAME(rindex); .type NAME(rindex), @function; .size NAME(rindex), extent; \
	NAME(strrchr): ; NAME(rindex):

	.macro report_strings
	.section .rodata.str1.4,"aMS",@progbits,1
	.align 2
.Lformat:
	.string "kernel %sassertion \"%s\" failed: file \"%s\", line %d "
.Lqualifier:
	.string ""
.Lcondition:
	.string "p != ((void *)0)"
.Lfile:
	.string CHECK_FILE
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
	.endm

/* The null report, a function of its own: returns null to its caller. */
	.macro report_pic
	.align 2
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
	.endm
