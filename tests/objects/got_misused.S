/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The strings' GOT entries (R_PPC_GOT16) read through r30 at .got2+0x8000,
 * which is not the GOT pointer that their offsets count from.
 * expect: violated: reads only its own frame and data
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
	got_arguments r30
	crclr 6
	bl NAME(kern_assert) + 32768@plt
	report_leave r30
.Lend:
