/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The library form built without -fPIC: the report takes the strings'
 * addresses as absolute halves, which a shared library leaves to the
 * dynamic linker in its text (DT_TEXTREL), and a link of the library with
 * -z text fails.
 * expect: refused: ld's shared library of the object fails: .*read-only segment has dynamic relocations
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
	li r7, CHECK_LINE
	stw r0, 20(r1)
	lis r3, .Lformat@ha
	addi r3, r3, .Lformat@l
	lis r4, .Lqualifier@ha
	addi r4, r4, .Lqualifier@l
	lis r5, .Lcondition@ha
	addi r5, r5, .Lcondition@l
	lis r6, .Lfile@ha
	addi r6, r6, .Lfile@l
	crclr 6
	bl NAME(kern_assert)
	lwz r0, 20(r1)
	li r3, 0
	addi r1, r1, 16
	mtlr r0
	blr
.Lend:
