/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * A call through CTR (bcctrl) as clang's -mlongcall makes it, but CTR
 * one word past kern_assert's address from .got2: an address that names
 * no function, which the proof cannot follow.
 * expect: refused: an indirect call to an address that is no function
 * methods: null
 */
#include "shape.h"
#include "linkage.h"
	report_strings
.Lgot_assert:
	.long NAME(kern_assert)
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_enter r30, .LCTOC1, 0
	got2_arguments
	lwz r8, .Lgot_assert - .LCTOC1(r30)
	crclr 6
	addi r8, r8, 4
	mtctr r8
	bctrl
	report_leave r30
.Lend:
