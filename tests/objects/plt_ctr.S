/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * An inline PLT call through CTR one word past the PLT entry's word.
 * expect: violated: CTR the PLT word at the call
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
	addis r11, r30, 0
	.reloc .-2, R_PPC_PLT16_HA, NAME(kern_assert) + 32768
	lwz r11, 0(r11)
	.reloc .-2, R_PPC_PLT16_LO, NAME(kern_assert) + 32768
	addi r11, r11, 4
	mtctr r11
	.reloc .-4, R_PPC_PLTSEQ, NAME(kern_assert) + 32768
	crclr 6
	bctrl
	.reloc .-4, R_PPC_PLTCALL, NAME(kern_assert) + 32768
	report_leave r30
.Lend:
