/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A right routine whose report's format lies in a section of mergeable
 * 4-byte entities ("aM", entsize 4), after a word that holds its first
 * four bytes: ld merges the two, and the format's address then holds
 * "kern" and the word after that one, not the format. Only the check
 * against ld's merging link sees it.
 * expect: refused: the linker's picture differs at \.got2\+0x0: .*ld merges
 */
#include "shape.h"
	.section .rodata.cst4,"aM",@progbits,4
	.align 2
	.ascii "kern"
	.long 0
.Lformat:
	.string "kernel %sassertion \"%s\" failed: file \"%s\", line %d "
	.balign 4
	.section .rodata.str1.4,"aMS",@progbits,1
	.align 2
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
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq .Lnull
	li r5, 0
	lbz r6, 0(r3)
.Lloop:
	cmplw r6, r4
	bne .Lnot
	mr r5, r3
.Lnot:
	cmpwi cr7, r6, 0
	beq cr7, .Ldone
	lbzu r6, 1(r3)
	b .Lloop
.Ldone:
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
