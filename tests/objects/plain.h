/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop, which proves, for the objects that change how the file
 * around it is linked: the scan of the normal path, and the null check,
 * whose branch goes to .Lnull (the object places it and what follows).
 */
	.macro plain_scan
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
	.endm

/* The plain routine's code, after its strings (shape.h): the scan in
 * .text, the report in .text.unlikely, which stays the section; the
 * arguments are report_pic's. */
	.macro plain_code line_word, result_word
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b .Lreport
.Lend:
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic \line_word, \result_word
	.endm

/* The plain routine whole, as elf_plain.S has it, for the objects that
 * change one thing of the file around it: its strings in the section given
 * (strings_section's arguments), then its code. */
	.macro plain_routine name=.rodata.str1.4, flags=aMS, entsize=1
	report_strings \name, \flags, \entsize
	plain_code
	.endm
