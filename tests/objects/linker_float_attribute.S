/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The routine marked as built for soft float (Tag_GNU_Power_ABI_FP 2):
 * ld alone links it; beside the C library, which is hard float, ld warns
 * that the two do not mix (a shared library), or fails (a static program).
 * expect: refused: ld's shared library of the object fails: .*libc\.so\.6 uses hard float, .* uses soft float
 */
#include "shape.h"
#include "linkage.h"
	.gnu_attribute 4, 2
	report_strings
	.text
	.align 2
ENTRY(.Lend - NAME(strrchr))
	scan .Lreport
.Lreport:
	report_pic
.Lend:
