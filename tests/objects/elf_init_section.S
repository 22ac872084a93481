/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The routine in .init, whose pieces ld joins into the program's _init:
 * its return leaves _init at once, before the rest of it runs.
 * expect: refused: code in section \.init, which ld does not link as the program's own code
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.section .init,"ax",@progbits
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b .Lreport
.Lend:
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
