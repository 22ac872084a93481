/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A __patchable_function_entries word that names the scan's first word
 * past the nops: a tracer would overwrite an instruction of the routine.
 * expect: refused: section __patchable_function_entries: the address \.text\+0x10 at 0x0, which is not the first of a run of nops
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.section __patchable_function_entries,"awo",@progbits,.Lpatch
	.align 2
	.long .Lpatch + 16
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
