/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * GCC's -mlongcall of the report, a global function of the object: an
 * inline PLT call, which a shared library makes through the PLT, where
 * another definition of the name may take it over.
 * expect: refused: an inline PLT call of zelkns_report, a global func that the object defines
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
	absolute_plt NAME(report)
	null_leave
.Lend:
	.section .text.unlikely,"ax",@progbits
	.globl NAME(report)
	.type NAME(report), @function
NAME(report):
	report_pic
