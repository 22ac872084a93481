/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * rindex weak: a program's own rindex, or any other object's, takes its
 * place without a word from ld.
 * expect: refused: zelkns_rindex is WEAK FUNC, not a global function
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.text
	.align 2
	.globl NAME(strrchr); .type NAME(strrchr), @function; .size NAME(strrchr), .Lend - NAME(strrchr)
	.weak NAME(rindex); .type NAME(rindex), @function; .size NAME(rindex), .Lend - NAME(strrchr)
NAME(strrchr):
NAME(rindex):
	plain_scan
.Lnull:
	b .Lreport
.Lend:
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
