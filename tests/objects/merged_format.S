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
#include "plain.h"
	strings_section .rodata.cst4, aM, 4
	.ascii "kern"
	.long 0
	report_format
	.balign 4
	strings_section
	report_qualifier
	report_condition
	report_file
	report_table
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
