/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * Byte k read as a base and a count, as clang -Oz reads it: p and k until
 * the first match, then one past the latest match (in r3) and the bytes
 * read since (r7), the count set to RESTART (0) at each match; the first
 * match's step is a copy of the later ones', so that the loop after a match
 * is entered with a match behind it alone, as clang's is.
 */
#include "shape.h"
#ifndef RESTART
#define RESTART 0
#endif
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq .Lnull
	li r7, 0
.Lfirst:
	lbzx r6, r3, r7
	addi r7, r7, 1
	cmplw r6, r4
	beq .Lfirst_match
	cmpwi r6, 0
	bne .Lfirst
	li r3, 0
	blr
.Lfirst_match:
	add r3, r3, r7
	li r7, RESTART
	cmpwi r6, 0
	beq .Ldone
.Lafter:
	lbzx r6, r3, r7
	addi r7, r7, 1
	cmplw r6, r4
	beq .Lmatch
	cmpwi r6, 0
	bne .Lafter
	b .Ldone
.Lmatch:
	add r3, r3, r7
	li r7, RESTART
	cmpwi r6, 0
	bne .Lafter
.Ldone:
	addi r3, r3, -1
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
