/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The report as -fPIC -fno-plt makes it: an inline PLT call, kern_assert's
 * PLT entry found from r30 at .got2+0x8000 (R_PPC_PLT16_HA/LO), its word
 * into CTR (R_PPC_PLTSEQ), the call through CTR (R_PPC_PLTCALL), which ld
 * makes a bl and the rest nops in a static link.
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
	report_enter r30, .LCTOC1, 0
	got2_arguments
	inline_plt 32768
	report_leave r30
.Lend:
