/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The normal path's scan in another section, reached by a plain branch:
 * the routine branches to nothing outside its own body on that path.
 * expect: violated: branches only within the routine
 * methods: inductive bounded
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	b .Lscan
.Lend:
	.section .text.scan, "ax", @progbits
	.align 2
.Lscan:
	scan .Lreport
.Lreport:
	report_pic
