/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The GOT pointer kept in r31, and r30 never set: the PLT stub that ld
 * makes for a shared library reads kern_assert's entry through r30, which
 * the call's addend 0x8000 names .got2+0x8000.
 * expect: violated: r30 the GOT pointer at the PLT call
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
	report_enter r31, .LCTOC1, 0
	lwz r3, .Lgot_format - .LCTOC1(r31)
	lwz r4, .Lgot_qualifier - .LCTOC1(r31)
	lwz r5, .Lgot_condition - .LCTOC1(r31)
	lwz r6, .Lgot_file - .LCTOC1(r31)
	crclr 6
	bl NAME(kern_assert) + 32768@plt
	report_leave r31
.Lend:
