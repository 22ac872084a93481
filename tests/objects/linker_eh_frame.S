/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The plain routine with an unwind table that ld cannot read: ld warns in
 * every link, and a link that fails on warnings fails.
 * expect: refused: ld's static link of the object fails: .*error in .*\(\.eh_frame\)
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_pic
.Lend:
	.section .eh_frame, "a", @progbits
	.align 2
	.long 16
	.long 0
	.byte 9, 9, 9, 9, 9, 9, 9, 9
