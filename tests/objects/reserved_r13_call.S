/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null report zeroes r13, the small-data anchor, across its call of
 * kern_assert and restores it from its frame after: r13 is right at the
 * return, but kern_assert, or an interrupt on the way, reads small data
 * through address 0.
 * expect: violated: r13 never changed
 * methods: null
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_enter r30, .LCTOC1, 0
	got2_arguments
	stw r13, 12(r1)
	li r13, 0
	crclr 6
	bl NAME(kern_assert) + 32768@plt
	lwz r13, 12(r1)
	report_leave r30
.Lend:
