/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop with an index register: byte k read as p + r7, r7 from
 * START; the latest match kept as an index in r5 (the match's own, NONE
 * for none; MATCH_INDEX, if an object defines it, sets it, and the result
 * is p + r5 + PAST) when INDEX_RESULT is defined, as its address otherwise.
 */
#include "shape.h"
#ifndef MATCH_INDEX
#define MATCH_INDEX mr r5, r7
#endif
#ifndef PAST
#define PAST 0
#endif
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq .Lnull
#ifdef INDEX_RESULT
	li r5, NONE
#else
	li r5, 0
#endif
	li r7, START
.Lloop:
	lbzx r6, r3, r7
	cmplw r6, r4
	bne .Lnot
#ifdef INDEX_RESULT
	MATCH_INDEX
#else
	add r5, r3, r7
#endif
.Lnot:
	cmpwi r6, 0
	addi r7, r7, 1
	bne .Lloop
#ifdef INDEX_RESULT
	cmpwi r5, NONE
	beq .Lnone
	add r3, r3, r5
	addi r3, r3, PAST
	blr
.Lnone:
	li r3, 0
#else
	mr r3, r5
#endif
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
