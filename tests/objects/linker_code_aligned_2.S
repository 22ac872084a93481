/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The routine's code section aligned to 2 bytes: after a section of 2
 * bytes of another object, ld puts it at an address that is 2 past a
 * word's, where no instruction can be.
 * expect: refused: the linker's picture differs at \.text: ld's static program puts it at 0x\w*[2ae], not at a word's address
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.balign 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_pic
.Lend:
