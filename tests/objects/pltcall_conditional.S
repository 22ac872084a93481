/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An inline PLT call whose call word is a conditional bcctrl, which ld
 * neither makes nor takes: refused, the word named with its link bit.
 * expect: refused: R_PPC_PLTCALL .*: a relocation the proof does not know on bcctrl 4,2
 * linker: unchecked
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
	crclr 6
	bnectrl
	.reloc .-4, R_PPC_PLTCALL, NAME(kern_assert) + 32768
	report_leave r30
.Lend:
