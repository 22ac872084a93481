/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The report as -fpic -fno-plt makes it: the arguments from GOT entries,
 * and the inline PLT call's PLT16 relocations with addend 0, which count
 * from _GLOBAL_OFFSET_TABLE_, r30.
 * expect: proved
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
	report_enter r30, _GLOBAL_OFFSET_TABLE_, 0
	got_arguments r30
	inline_plt 0
	report_leave r30
.Lend:
