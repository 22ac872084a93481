/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * strrchr and rindex sized to the scan's first two words alone: a tool
 * that takes the function's extent from its size (a profiler, a debugger,
 * a kernel's patcher) misses the rest of its body.
 * expect: refused: zelkns_strrchr is 8 bytes from \.text\+0x0, but its code reaches \.text\+0x8
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.text
	.align 2
ENTRY(8)
	plain_scan
.Lnull:
	b .Lreport
	.section .text.unlikely,"ax",@progbits
.Lreport:
	report_pic
