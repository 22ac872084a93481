/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The normal path's scan a global function of the object, reached through
 * the PLT (R_PPC_PLTREL24, addend 0) with r30 never set: in a shared
 * library that is a PLT stub, which reads r30, and another definition of
 * the name takes it over.
 * expect: violated: no branch to a preemptible symbol
 * symbols: unchecked
 * linker: unchecked
 * methods: inductive bounded
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	cmpwi r3, 0
	beq .Lreport
	b NAME(strrchr_scan)@plt
	.globl NAME(strrchr_scan)
	.type NAME(strrchr_scan), @function
NAME(strrchr_scan):
	scan .Lreport
.Lreport:
	report_pic
.Lend:
