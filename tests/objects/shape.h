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

/*
 * The section that the next strings go in, aligned to a word: its name, its
 * flags, and the size of its entries, for a mergeable one (0: a section of
 * no entries). Given nothing, GCC's mergeable string section.
 */
	.macro strings_section name=.rodata.str1.4, flags=aMS, entsize=1
	.if \entsize
	.section \name,"\flags",@progbits,\entsize
	.else
	.section \name,"\flags",@progbits
	.endif
	.align 2
	.endm

/*
 * The report's four strings, each a macro of its own, for an object that
 * puts some of them apart; report_texts, all four in the section open.
 */
	.macro report_format
.Lformat:
	.string "kernel %sassertion \"%s\" failed: file \"%s\", line %d "
	.endm
	.macro report_qualifier
.Lqualifier:
	.string ""
	.endm
	.macro report_condition
.Lcondition:
	.string "p != ((void *)0)"
	.endm
	.macro report_file
.Lfile:
	.string CHECK_FILE
	.endm
	.macro report_texts
	report_format
	report_qualifier
	report_condition
	report_file
	.endm

/*
 * The strings' addresses in .got2, with .LCTOC1 in its middle:
 * report_table_start opens it, report_table_entries fills it (the format's
 * and the qualifier's entries may be given other addresses).
 */
	.macro report_table_start
	.section .got2,"aw"
	.align 2
.LCTOC1 = . + 32768
	.endm
	.macro report_table_entries format=.Lformat, qualifier=.Lqualifier
.Lgot_format:
	.long \format
.Lgot_qualifier:
	.long \qualifier
.Lgot_condition:
	.long .Lcondition
.Lgot_file:
	.long .Lfile
	.endm
	.macro report_table format=.Lformat, qualifier=.Lqualifier
	report_table_start
	report_table_entries \format, \qualifier
	.endm

/*
 * The strings, all in the section given (strings_section's arguments), and
 * their table.
 */
	.macro report_strings name=.rodata.str1.4, flags=aMS, entsize=1
	strings_section \name, \flags, \entsize
	report_texts
	report_table
	.endm

/*
 * The null report, a function of its own: returns null to its caller. The
 * report's line (r7) and the result (r3) are constants; either may be
 * loaded instead from the word at the symbol given (line_word, result_word).
 */
	.macro report_pic line_word, result_word
	.align 2
	stwu r1, -16(r1)
	mflr r0
	bcl 20, 31, .Lreport_pc
.Lreport_pc:
	.ifb \line_word
	li r7, CHECK_LINE
	.else
	lis r7, \line_word@ha
	lwz r7, \line_word@l(r7)
	.endif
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
	.ifb \result_word
	li r3, 0
	.else
	lis r3, \result_word@ha
	lwz r3, \result_word@l(r3)
	.endif
	addi r1, r1, 16
	mtlr r0
	blr
	.endm
