/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * r30 at .got2+0x8000, as -fPIC sets it, but the call through the PLT
 * with addend 0, as -fpic makes it: in a shared library, that stub reads
 * r30 as _GLOBAL_OFFSET_TABLE_.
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
	report_enter r30, .LCTOC1, 0
	got2_arguments
	crclr 6
	bl NAME(kern_assert)@plt
	report_leave r30
.Lend:
