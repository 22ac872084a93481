/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * GCC's -mlongcall of the report, a local function of the object: an
 * inline PLT call (absolute form), which ld makes direct in every link,
 * the PLT16 and PLTSEQ words nops and the PLTCALL bcctrl a bl.
 * expect: proved
 */
#include "shape.h"
#include "plain.h"
#include "linkage.h"
#include "longcall.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	plain_scan
.Lnull:
	null_frame
	absolute_plt report_null_string
	null_leave
.Lend:
	.section .text.unlikely,"ax",@progbits
	.type report_null_string, @function
report_null_string:
	report_pic
