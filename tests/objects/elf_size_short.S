/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * strrchr and rindex sized to the scan alone, the report after it in the
 * same section left out, where the null check branches: a tool that
 * takes the function's extent from its size (a profiler, a debugger, a
 * kernel's patcher) misses the rest of its body.
 * expect: refused: zelkns_strrchr is 60 bytes from \.text\+0x0, but its code reaches \.text\+0x3c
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
.Lreport:
	report_pic
