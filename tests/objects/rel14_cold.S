/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The null check's branch straight into the report's own section, as some
 * builds make it: a beq with R_PPC_REL14 against .text.unlikely.
 * expect: proved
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
