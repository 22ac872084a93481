/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The report an indirect function: ld sends the branch to it through a
 * PLT entry, to the address that the report, run as its resolver when the
 * program starts, returns.
 * expect: refused: symbol report has type GNU_IFUNC, which ld treats as its own
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	b report
.Lend:
	.section .text.unlikely,"ax",@progbits
	.type report, @gnu_indirect_function
report:
	report_pic
