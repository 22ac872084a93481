/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A right routine whose report lies in an executable section named
 * .gnu_debuglink, which ld's own script discards: the object links to no
 * program. The reader refuses the section by its name, and ld's own link
 * would refuse the object too.
 * expect: refused: code in section \.gnu_debuglink, which ld does not link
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
	.section .gnu_debuglink,"ax",@progbits
	.align 2
.Lreport:
	report_pic
