/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The routine's unwind table as GNU as makes it of CFI directives, which
 * -fasynchronous-unwind-tables gives: an .eh_frame whose FDE covers the
 * scan, by an R_PPC_REL32 against .text.
 * expect: proved
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	.cfi_startproc
	plain_scan
.Lnull:
	b .Lreport
	.cfi_endproc
.Lend:
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
