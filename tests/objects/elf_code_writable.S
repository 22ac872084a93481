/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The report in a section of code that is writable
 * (SHF_WRITE|SHF_EXECINSTR): ld links it among the program's writable
 * data, which anyone may write.
 * expect: refused: section \.text\.unlikely has the flags W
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
	.section .text.unlikely,"awx",@progbits
.Lreport:
	report_pic
