/* SPDX-License-Identifier: BSD-2-Clause */
/* Copyright (c) 2026 The zelk authors */
/*
 * The line loaded from a mergeable section of 4-byte constants, whose
 * entries ld merges with other objects' equal ones: a load from there is
 * not read as a constant of this file.
 * expect: refused: a read of 4 bytes at \.rodata\.cst4\+0x0, a mergeable section
 * methods: null
 * linker: unchecked
 */
#include "shape.h"
#include "plain.h"
	report_strings
	.section .rodata.cst4,"aM",@progbits,4
	.align 2
.Lline:
	.long CHECK_LINE
	plain_code line_word=.Lline
