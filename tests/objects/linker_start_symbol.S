/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The routine exporting _start too, a name of the C library's start files:
 * ld alone links it, and so does a shared library, but a program with the
 * C library's start files has two definitions of it.
 * expect: refused: ld's static program of the object fails: .*multiple definition of `_start'
 * symbols: unchecked
 */
#include "shape.h"
#include "linkage.h"
	report_strings
	.text
	.align 2
	.globl _start
	.type _start, @function
_start:
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_pic
.Lend:
	.size _start, .Lend - _start
