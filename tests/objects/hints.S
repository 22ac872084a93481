/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop among the instructions that change nothing that the
 * contract speaks of: eieio, isync, sync and lwsync, dcbf, dcbt with a TH
 * field and dcbtst (each of the string's next byte), tw and twi with TO 0,
 * which never trap, and reads of the time base (mftb, mfspr of TBL and
 * TBU) into a scratch register, whose value is arbitrary. Written as
 * words, so that any assembler takes them.
 * expect: proved
 */
#include "shape.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	clrlwi r4, r4, 24
	beq .Lnull
	.long 0x7c0006ac	/* eieio */
	li r5, 0
	.long 0x7c2004ac	/* lwsync */
.Lloop:
	.long 0x7d03222c	/* dcbt r3,r4,8 */
	.long 0x7c0019ec	/* dcbtst 0,r3 */
	lbz r6, 0(r3)
	.long 0x7c0018ac	/* dcbf 0,r3 */
	.long 0x7c0c42e6	/* mftb r0 */
	.long 0x7cec42a6	/* mfspr r7,TBL */
	cmplw r6, r4
	.long 0x7c0d42a6	/* mfspr r0,TBU */
	bne .Lnot
	mr r5, r3
.Lnot:
	.long 0x7c033008	/* tw 0,r3,r6 */
	cmpwi r6, 0
	.long 0x0c060000	/* twi 0,r6,0 */
	addi r3, r3, 1
	.long 0x4c00012c	/* isync */
	bne .Lloop
	.long 0x7c0004ac	/* sync */
	mr r3, r5
	blr
.Lnull:
	b .Lreport
.Lreport:
	report_pic
.Lend:
