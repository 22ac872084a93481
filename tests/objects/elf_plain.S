/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain loop in .text and its null report in .text.unlikely, as the
 * objects beside it that change one thing in how it is linked have them.
 * expect: proved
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
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
