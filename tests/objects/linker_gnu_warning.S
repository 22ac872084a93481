/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The routine with a warning for whoever calls it (.gnu.warning.NAME): ld
 * prints it in each program that calls the routine, even through a shared
 * library, and such a link fails on warnings.
 * expect: refused: ld's program against the shared library of the object fails: .*warning: calls the routine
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
	.section ZELK_CAT(.gnu.warning., NAME(strrchr)), "", @progbits
	.string "calls the routine"
