/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * -fpatchable-function-entry=4,2 as GCC makes it: two nops before the
 * entry, never run from it, and two at it, which the routine runs, and the
 * address of the first in __patchable_function_entries, for a tracer to
 * patch.
 * expect: proved
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.section __patchable_function_entries,"awo",@progbits,.Lpatch
	.align 2
	.long .Lpatch
	.text
	.align 2
.Lpatch:
	nop
	nop
ENTRY(.Lend - NAME(strrchr))
	nop
	nop
	plain_scan
.Lnull:
	b .Lreport
.Lend:
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
