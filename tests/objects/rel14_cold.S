/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null check's branch straight into the report's own section: a beq
 * with R_PPC_REL14 against .text.unlikely. Its reach is 32 KiB, and ld
 * makes no stub for it: a kernel whose cold code lies further away fails
 * to link ("relocation truncated to fit"). Every method refuses it, reached
 * or not.
 * expect: refused: a conditional branch into another section, \.text\.unlikely
 * linker: unchecked
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lend:
	.section .text.unlikely, "ax", @progbits
	.align 2
.Lreport:
	report_pic
