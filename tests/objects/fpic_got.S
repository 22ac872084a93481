/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The report as -fpic makes it: r30 at _GLOBAL_OFFSET_TABLE_, the strings'
 * addresses from GOT entries (R_PPC_GOT16), the call through the PLT with
 * addend 0, whose stub in a shared library reads r30 as that GOT pointer.
 * expect: proved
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
	crclr 6
	bl NAME(kern_assert)@plt
	report_leave r30
.Lend:
