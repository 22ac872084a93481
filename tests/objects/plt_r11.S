/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An inline PLT call with the PLT word in r12: CTR is right, but the
 * dynamic linker's lazy resolver tells the entry from r11.
 * expect: violated: r11 the PLT word at the call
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
	inline_plt 32768, r12
	report_leave r30
.Lend:
