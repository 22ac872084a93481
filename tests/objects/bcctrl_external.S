/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * clang's -mlongcall report in the library form: kern_assert's address
 * from a word of .got2 into CTR, and the call through it (bcctrl), which
 * is a call of kern_assert.
 * expect: proved
 */
#include "shape.h"
#include "linkage.h"
	report_strings
.Lgot_assert:
	.long NAME(kern_assert)
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_enter r30, .LCTOC1, 0
	got2_arguments
	lwz r8, .Lgot_assert - .LCTOC1(r30)
	crclr 6
	mtctr r8
	bctrl
	report_leave r30
.Lend:
