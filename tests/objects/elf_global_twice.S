/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A second global entry named strrchr, with no type, on a copy that
 * returns p when ch is not found: which of the two a program gets is not
 * the one global function that the proof takes.
 * edit: rename zelkns_strrchq zelkns_strrchr
 * expect: refused: two non-local symbols named zelkns_strrchr
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b .Lreport
.Lend:
	.globl NAME(strrchq)
NAME(strrchq):
	cmpwi r3, 0
	beq .Lnull
	blr
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
