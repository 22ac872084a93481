/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The strings in a section named .data.str1.4xx with the flags of a
 * read-only one: ld places it by its name, in writable .data, where the
 * format that the report passes can change.
 * edit: rename .rodata.str1.4 .data.str1.4xx
 * expect: refused: the linker's picture differs at \.data\.str1\.4xx\+0x0: ld's static link places it in \.data, a writable section
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_pic
.Lend:
